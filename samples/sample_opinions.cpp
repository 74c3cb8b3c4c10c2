// The open-feedback sample: a week of reached after-sales follow-ups, most
// with an answer to Q9 as the agent typed it, and the columns around it that
// the export carries (and that never leave the machine).
#include "samples/sample_opinions.h"

#include <array>
#include <string_view>
#include <vector>

#include "opinions/opinion_records.h"
#include "samples/sample_support.h"

namespace corvana::sample {

namespace {

constexpr std::size_t SAMPLE_RECORDS = 48;
constexpr long long WEEK = 7;

// One answer to Q9, with the score, the problem tag and whether the issue
// concerns the service process, as the agent filed them.
struct Answer {
    std::string_view score;
    std::string_view tag;
    std::string_view serviceProcess;
    std::string_view q9;
};

// What the rewrite has to deal with: the agent's own words around the
// customer's, questions, vehicle and OTA suggestions, parts waiting on the
// maker, praise, and answers with nothing in them.
constexpr std::array<Answer, 22> PLAIN_ANSWERS = {{
    {"3", "售后-配件等待", "否", "用户表示更换前保险杠等了快一个月，一直在等待厂家发货，希望以后配件能快一点"},
    {"2", "售后-服务态度", "是", "客服安抚后用户表示理解，但前台接待态度比较冷淡，等了半小时才有人来"},
    {"3", "售后-维修质量", "否", "空调异响修了两次还没好，用户反馈希望一次修好"},
    {"4", "车辆功能/故障-OTA", "否", "用户建议OTA升级后不要自动重置座椅记忆"},
    {"5", "其他建议-车辆", "否", "希望下一代车型增加后排座椅加热"},
    {"4", "售后-维修进度", "是", "能不能在App里看到维修进度？每次都要打电话问"},
    {"5", "售后-表扬", "否", "服务顾问很专业，讲解很耐心，辛苦老师了"},
    {"2", "售后-取送车", "是", "取送车司机迟到了一个小时，也没有提前打电话说"},
    {"3", "售后-配件等待", "否", "刹车片缺货，门店说等待厂家回复到货时间，到现在也没消息"},
    {"3", "售后-收费", "是", "保养收费项目没有提前说明，结账时才知道多了一项空调滤芯"},
    {"5", "", "否", "无"},
    {"4", "售后-预约", "是", "保养预约要排一周，能不能快一点?"},
    {"4", "车辆功能/故障-车机", "否", "车机偶尔死机，用户表示重启后恢复，建议厂家优化系统"},
    {"4", "售后-休息区", "否", "休息区环境不错，就是充电口太少"},
    {"4", "售后-洗车", "否", "维修后没有洗车，车内还有脚印"},
    {"2", "售后-服务流程", "是", "客服告知会有专人回电，但等了三天都没人联系"},
    {"5", "售后-表扬", "否", "整体满意，无需反馈"},
    {"3", "售后-维修质量", "否", "更换的雨刮还是有异响"},
    {"2", "售后-配件等待", "否", "电池包维修等厂家发货等了两周，期间没有代步车"},
    {"5", "其他建议-充电", "否", "希望在小区附近多建几个超充站"},
    {"5", "", "否", "没有其他意见"},
    {"4", "售后-服务流程", "是", "坐席表示已记录，用户希望保养到期前能短信提醒"},
}};

// Answers that the export writes in quotes.
constexpr std::array<Answer, 6> QUOTED_ANSWERS = {{
    {"2", "售后-服务态度", "是", "服务顾问说\"下午就能修好\",结果拖到第二天晚上"},
    {"3", "售后-维修质量", "否", "第一次修完还漏水,第二次才修好"},
    {"3", "售后-收费", "是", "工时费比预估高了不少\r\n补充：发票也开错了一次"},
    {"5", "售后-表扬", "否", "师傅很细心,还帮忙检查了胎压,点赞"},
    {"3", "售后-预约", "是", "电话预约时坐席告知可以当天进店，到了门店却说\"没有工位\""},
    {"4", "售后-取送车", "是", "取车时发现座椅位置被调过\r\n后视镜也没调回来"},
}};

// How the agent sometimes ends a note, so that a large file's answers are not
// all alike.
constexpr std::array<std::string_view, 7> ENDINGS = {"", "", "", "，希望改进", "，其他都还满意", "，麻烦尽快处理", "。"};

constexpr std::array<std::string_view, 6> AGENTS = {"王敏", "李娜", "张伟", "刘洋", "陈静", "杨帆"};

const std::vector<std::string> HEADERS = {
    "回访日期", "工单号", "订单号", "VIN", "车型", "服务中心编码", "服务中心", "所属大区", "满意度评分",
    std::string(OPINION_PROBLEM_TAG_HEADER), std::string(OPINION_SERVICE_PROCESS_HEADER),
    std::string(OPINION_SOURCE_HEADER), std::string(OPINION_TARGET_HEADER), "回访坐席"};

}  // namespace

std::string opinionCsv(Date today, std::size_t records) {
    if (records == 0) records = SAMPLE_RECORDS;
    Rng rng = rngFor(Stream::opinions, today);
    CsvText csv(HEADERS);
    std::size_t written = 0;
    int serial = 0;
    while (written < records) {
        // The week's rows in date order, the oldest first.
        const long long dayIndex = static_cast<long long>(written * WEEK / records);
        const Date day = addDays(today, dayIndex + 1 - WEEK);
        const bool withAnswer = !rng.chance(20);
        std::string_view score = "5", tag, serviceProcess = "否";
        std::string q9;
        if (withAnswer) {
            const Answer& a = rng.chance(12) ? rng.pick(QUOTED_ANSWERS) : rng.pick(PLAIN_ANSWERS);
            score = a.score;
            tag = a.tag;
            serviceProcess = a.serviceProcess;
            q9 = std::string(a.q9);
            if (!a.tag.empty()) q9 += rng.pick(ENDINGS);  // an answer with nothing in it stays as it is
            ++written;
        }
        const Place& centre = rng.pick(SERVICE_CENTRES);
        ++serial;
        csv.addRow({timestamp(day, rng.between(9 * 60, 20 * 60), rng.below(60)),
                    recordNumber("GD", day, serial, 5), recordNumber("SO", addDays(day, -7), rng.between(1, 9999), 4),
                    vehicleNumber(rng), std::string(rng.pick(MODELS)), std::string(centre.code),
                    std::string(centre.name), std::string(centre.region), std::string(score), std::string(tag),
                    std::string(serviceProcess), q9, "", std::string(rng.pick(AGENTS))});
    }
    return csv.take();
}

}  // namespace corvana::sample
