/*
 * Generates call-list rows from a seeded Rng and sends the text through Writer, which appends it
 * to both strings of CallListFiles in one pass, so the two differ only in encoding and in the
 * leading mark. Non-ASCII characters are found by binary search in GB_CODES, so new text needs its
 * characters in that table. The helpers for times and remarks draw from the same Rng as
 * makeCallList, so adding, dropping or reordering a draw changes what is generated after it.
 */
#include "bench/call_list.h"
#include "bench/rng.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "intake/text.h"

namespace corvana::bench {
namespace {

// The gb18030 two-byte code of every non-ASCII character the generator
// writes, sorted by code point. Made with a gb18030 encoder; the benchmark
// checks that the core's decoder turns the gb18030 file back into the UTF-8
// text.
struct GbCode {
    char32_t codePoint;
    // The two bytes as one number, lead byte high: 0xB0A1 is written as B0, then A1. A character
    // that needs a four-byte code does not fit here.
    std::uint16_t bytes;
};
constexpr GbCode GB_CODES[] = {
#include "bench/gb18030_codes.inc"
};

// Appends every piece to both files at once.
class Writer {
public:
    explicit Writer(CallListFiles& files) : files_(files) {}

    void text(std::string_view utf8) {
        files_.utf8.append(utf8);
        for (std::size_t i = 0; i < utf8.size();) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                files_.gb18030.push_back(static_cast<char>(c));
                ++i;
                continue;
            }
            // Nothing else in this branch moves i, so the loop relies on nextCodePoint to step
            // past the whole character.
            const char32_t cp = nextCodePoint(utf8, i);
            const auto* end = std::end(GB_CODES);
            const auto* it = std::lower_bound(std::begin(GB_CODES), end, cp,
                                              [](const GbCode& g, char32_t v) { return g.codePoint < v; });
            // lower_bound returns the first entry not below cp, which may be another character,
            // hence the second test. Aborting keeps the two files from silently holding different
            // text.
            if (it == end || it->codePoint != cp) {
                std::fprintf(stderr, "call list: U+%04X has no gb18030 code in gb18030_codes.inc\n",
                             static_cast<unsigned>(cp));
                std::abort();
            }
            files_.gb18030.push_back(static_cast<char>(it->bytes >> 8));
            files_.gb18030.push_back(static_cast<char>(it->bytes & 0xFF));
        }
    }
    // Pads with zeros to at least width digits and never cuts: with width 2, 7 gives 07 and 123
    // stays 123.
    void number(std::uint64_t value, int width) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*llu", width, static_cast<unsigned long long>(value));
        text(buf);
    }

private:
    CallListFiles& files_;
};

constexpr std::string_view HEADERS =
    "订单编号,交付时间,车型,VIN,交付门店编码,实际回访时间,首呼时间,最终成功回访时间,"
    "Q2用户整体服务打分,Q12备注/其他建议意见,问题标签,用户问题分类,客服工单号(新建）,"
    "门店名称映射,大区总映射,FMC映射\r\n";

constexpr std::array<std::string_view, 6> MODELS = {
    "星瀚 GT 长续航版", "星瀚 SUV 四驱版", "云途 EV 标准版", "云途 EV 高性能版", "星瀚 MPV 尊享版", "云途 Mini"};
constexpr std::array<std::string_view, 8> STORES = {
    "上海浦东交付中心", "北京朝阳交付中心", "广州天河交付中心", "深圳南山交付中心",
    "杭州西湖交付中心", "成都高新交付中心", "武汉光谷交付中心", "南京江宁交付中心"};
constexpr std::array<std::string_view, 8> STORE_CODES = {"SH021", "BJ010", "GZ020", "SZ075",
                                                         "HZ057", "CD028", "WH027", "NJ025"};
constexpr std::array<std::string_view, 8> REGIONS = {"华东大区", "华北大区", "华南大区", "华南大区",
                                                     "华东大区", "西南大区", "华中大区", "华东大区"};
constexpr std::array<std::string_view, 8> FMC = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨帆", "赵磊", "黄敏"};
constexpr std::array<std::string_view, 6> TAGS = {"交付服务", "车辆质量", "销售服务", "金融保险", "充电问题", "其他"};
constexpr std::array<std::string_view, 7> CATEGORIES = {"质量问题", "意见/建议", "销售服务", "售后服务",
                                                        "交付服务", "活动咨询", "功能使用"};
constexpr std::array<std::string_view, 14> PHRASES = {
    "交付流程很顺利",   "销售顾问讲解很耐心",   "提车等待时间有点长", "车机偶尔卡顿",
    "希望增加更多充电桩", "内饰做工不错",       "整体满意",           "App 绑定车辆失败",
    "交付时车身有划痕", "希望尽快推送 OTA 升级", "座椅加热不好用",     "续航比预期的短一些",
    "交付中心环境很好", "手续办理效率高"};

// Counts in months of 28 days, so that no month gets a day it lacks: day 302 gives month 1 + 10
// and day 1 + 22, that is 2024-11-23.
void dateTime(Writer& w, Rng& rng, int day) {
    w.text("2024-");
    w.number(static_cast<std::uint64_t>(1 + day / 28), 2);
    w.text("-");
    w.number(static_cast<std::uint64_t>(1 + day % 28), 2);
    w.text(" ");
    w.number(8 + rng.below(12), 2);
    w.text(":");
    w.number(rng.below(60), 2);
    w.text(":");
    w.number(rng.below(60), 2);
}

// The customer's remark: empty, plain, or quoted with commas, doubled quotes
// or a line break.
void remark(Writer& w, Rng& rng) {
    if (rng.chance(35)) return;
    const std::size_t phrases = 1 + rng.below(3);
    const bool quoted = rng.chance(30);
    if (quoted) w.text("\"");
    for (std::size_t i = 0; i < phrases; ++i) {
        // An ASCII comma would split an unquoted cell, so plain remarks are joined with the
        // full-width one only.
        if (i > 0) w.text(quoted && rng.chance(50) ? "," : "，");
        w.text(rng.pick(PHRASES));
    }
    if (quoted && rng.chance(10)) w.text("，顾问说\"\"马上处理\"\"");
    // This line break lies inside the quotes, so the file can hold more line feeds than rows.
    if (quoted && rng.chance(5)) w.text("\r\n补充：");
    w.text("。");
    if (quoted) w.text("\"");
}

}  // namespace

CallListFiles makeCallList(std::size_t rows, std::uint64_t seed) {
    CallListFiles files;
    files.utf8.reserve(rows * 260 + 512);
    files.gb18030.reserve(rows * 230 + 512);
    // Written straight into utf8, past the Writer, so the gb18030 text gets no mark.
    files.utf8 = "\xEF\xBB\xBF";
    Writer w(files);
    Rng rng(seed);
    w.text(HEADERS);
    static constexpr char VIN_CHARS[] = "ABCDEFGHJKLMNPRSTUVWXYZ0123456789";
    for (std::size_t r = 0; r < rows; ++r) {
        // Rows run in day order over days 0 to 299: of 100000 rows, the last has r = 99999 and
        // gets day 299. The offsets of 2 and 3 below raise the largest day to 302.
        const int day = static_cast<int>(r * 300 / std::max<std::size_t>(rows, 1));
        // One index picks code, name and region, so STORE_CODES, STORES and REGIONS must stay
        // parallel.
        const std::size_t store = rng.below(STORES.size());
        w.text("DO2024");
        w.number(r + 1, 8);
        w.text(",");
        dateTime(w, rng, day);
        w.text(",");
        w.text(rng.pick(MODELS));
        w.text(",LVX");
        std::string vin;
        for (int i = 0; i < 14; ++i) vin.push_back(VIN_CHARS[rng.below(sizeof VIN_CHARS - 1)]);
        w.text(vin);
        w.text(",");
        w.text(STORE_CODES[store]);
        w.text(",");
        dateTime(w, rng, day + 3);
        w.text(",");
        dateTime(w, rng, day + 2);
        w.text(",");
        // A customer not reached leaves success time, score, remark, tag and category empty, but
        // the commas are still written, so the row keeps its sixteen cells.
        const bool reached = rng.chance(80);
        if (reached) dateTime(w, rng, day + 3);
        w.text(",");
        if (reached) w.number(rng.chance(70) ? 5 : 1 + rng.below(5), 1);
        w.text(",");
        if (reached) remark(w, rng);
        w.text(",");
        if (reached && rng.chance(40)) w.text(rng.pick(TAGS));
        w.text(",");
        if (reached && rng.chance(40)) w.text(rng.pick(CATEGORIES));
        w.text(",");
        if (rng.chance(15)) {
            w.text("GD2024");
            w.number(rng.below(1000000), 6);
        }
        w.text(",");
        w.text(STORES[store]);
        w.text(",");
        w.text(REGIONS[store]);
        w.text(",");
        w.text(rng.pick(FMC));
        w.text("\r\n");
    }
    return files;
}

}  // namespace corvana::bench
