/*
 * Runs classifyAfterSalesFeedback over a table of tag and remark pairs, one named test per pair,
 * with two plain tests beside it. The table goes through the tag prefixes first and the remark
 * keywords after them, so it pins down the order of the rules as well as their words. Several
 * inputs match more than one rule, and the expected category shows which rule wins. The last test
 * fixes the category order, on which the classifier's results depend.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "reports/weekly/classification.h"

namespace corvana {
namespace {

struct ClassifyCase {
    // Becomes the last part of the gtest name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string tag;
    std::string remark;
    // Views a string literal in the table below, which lives as long as the program.
    std::string_view expected;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << c.name; }

class ClassifyCases : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyCases, GivesCategory) {
    const auto& c = GetParam();
    EXPECT_EQ(classifyAfterSalesFeedback(c.tag, c.remark), c.expected);
}

// A new case belongs beside the rule it exercises. For example "维修质量差" holds the fault keyword
// "维修质量", but "维修" is looked for earlier among the after-sales words, so the result is "售后服务".
// Moving the fault test up in the classifier would break that case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyCases,
    ::testing::Values(
        // Tag rules, in their order.
        ClassifyCase{"campaignTag", "活动相关-积分", "", "活动咨询"},
        ClassifyCase{"deliveryTagBeatsFaultRemark", "交付相关-交车", "车机黑屏故障", "交付服务"},
        ClassifyCase{"salesTag", "销售相关", "", "销售服务"},
        ClassifyCase{"otherSuggestionTag", "其他建议", "", "意见/建议"},
        ClassifyCase{"cockpitSuggestionTag", "智舱建议-语音", "", "意见/建议"},
        ClassifyCase{"afterSalesTag", "售后-维修", "", "售后服务"},
        ClassifyCase{"benefitsTag", "权益相关", "活动兑换", "售后服务"},
        ClassifyCase{"vehicleTagFunctionUse", "车辆功能/故障-蓝牙连接", "", "功能使用"},
        ClassifyCase{"vehicleTagFunctionUseWithFault", "车辆功能/故障-蓝牙连接异常", "", "质量问题"},
        ClassifyCase{"vehicleTagAlone", "车辆功能/故障", "", "质量问题"},
        ClassifyCase{"vehicleTagWithoutHyphen", "车辆功能/故障设置", "", "功能使用"},
        ClassifyCase{"vehicleTagTwoHyphensKeyword", "车辆功能/故障--设置", "", "功能使用"},
        ClassifyCase{"vehicleTagIgnoresRemark", "车辆功能/故障-车身", "希望增设活动", "质量问题"},
        ClassifyCase{"communityTagExchange", "社区相关-兑换", "车机故障", "活动咨询"},
        ClassifyCase{"communityTagOther", "社区相关-发帖", "活动很好", "功能使用"},
        ClassifyCase{"mallTagStone", "智选商城原石", "", "活动咨询"},
        ClassifyCase{"mallTagActivity", "智选商城-活动", "", "活动咨询"},
        ClassifyCase{"mallTagOther", "智选商城", "", "功能使用"},
        ClassifyCase{"tagTrimmedBeforePrefixTest", "\xE3\x80\x80 交付相关", "", "交付服务"},
        // A prefix further in than the start is no tag match.
        ClassifyCase{"prefixNotAtStart", "其他售后", "车机黑屏", "质量问题"},
        ClassifyCase{"unknownTagGoesToRemark", "随访", "提车很顺利", "交付服务"},
        // Remark rules, in their order.
        ClassifyCase{"remarkBirthday", "", "生日礼物没收到", "活动咨询"},
        ClassifyCase{"remarkCampaignBeatsDelivery", "", "交付时说的活动没兑现", "活动咨询"},
        ClassifyCase{"remarkDelivery", "", "提车等太久", "交付服务"},
        ClassifyCase{"remarkSales", "", "销售承诺的补贴没有", "销售服务"},
        ClassifyCase{"remarkSuggestionBeatsFault", "", "建议改进，车机异响", "意见/建议"},
        ClassifyCase{"remarkWishSameLine", "", "希望尽快优化车机", "意见/建议"},
        ClassifyCase{"remarkWishImmediately", "", "希望新增", "意见/建议"},
        ClassifyCase{"remarkWishAcrossLf", "", "希望\n优化", "售后服务"},
        ClassifyCase{"remarkWishAcrossCr", "", "希望\r改善", "售后服务"},
        ClassifyCase{"remarkWishAcrossLineSeparator", "", "希望\xE2\x80\xA8开设", "售后服务"},
        ClassifyCase{"remarkWishAcrossParagraphSeparator", "", "希望\xE2\x80\xA9增设", "售后服务"},
        ClassifyCase{"remarkWishOnSecondLine", "", "很好\n希望再增设网点", "意见/建议"},
        ClassifyCase{"remarkRequestBeforeWish", "", "优化了，希望", "售后服务"},
        ClassifyCase{"remarkWishOtherWordOnlyNextLine", "", "希望\n新增异响检查", "质量问题"},
        ClassifyCase{"remarkMaintenance", "", "保养很贵", "售后服务"},
        ClassifyCase{"remarkRepairQualityIsAfterSales", "", "维修质量差", "售后服务"},
        ClassifyCase{"remarkBluetooth", "", "蓝牙连接", "功能使用"},
        ClassifyCase{"remarkBluetoothFault", "", "蓝牙连接失灵", "质量问题"},
        ClassifyCase{"remarkRange", "", "续航太短", "质量问题"},
        ClassifyCase{"remarkNothingKnown", "", "还行", "售后服务"},
        ClassifyCase{"emptyTagAndRemark", "", "", "售后服务"},
        ClassifyCase{"whiteSpaceOnly", " \t", "\xE3\x80\x80", "售后服务"}),
    [](const auto& info) { return std::string(info.param.name); });

// The function-use test as a "车辆功能/故障" tag applies it to what follows
// the prefix: a function-use keyword and no fault keyword.
TEST(FunctionUseTest, NeedsKeywordAndNoFault) {
    // "怎么使用" is a function-use keyword and no fault keyword follows.
    EXPECT_EQ(classifyAfterSalesFeedback("车辆功能/故障-怎么使用导航", ""), "功能使用");
    // The same keyword matches, but "异常" is a fault and overrules it.
    EXPECT_EQ(classifyAfterSalesFeedback("车辆功能/故障-怎么使用导航，导航异常", ""), "质量问题");
    // Once the hyphen is dropped nothing is left to test, so no keyword matches and the tag falls
    // back to a fault.
    EXPECT_EQ(classifyAfterSalesFeedback("车辆功能/故障-", ""), "质量问题");
}

TEST(FeedbackCategories, FixedOrder) {
    // The classifier picks its results by index, so swapping two names in the header would make
    // its rules return the wrong category.
    const std::array<std::string_view, 7> expected = {"质量问题", "意见/建议", "销售服务", "售后服务",
                                                      "交付服务", "活动咨询", "功能使用"};
    EXPECT_EQ(FEEDBACK_CATEGORIES, expected);
}

}  // namespace
}  // namespace corvana
