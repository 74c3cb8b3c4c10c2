// corvana-report weekly: the delivery or after-sales weekly report of a week,
// written as the export document with its charts, or its figures as JSON.
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "host/cli.h"
#include "host/csv_file.h"
#include "intake/csv_table.h"
#include "intake/recognition.h"
#include "intake/user_error.h"
#include "output/report_document.h"
#include "output/report_json.h"
#include "reports/weekly/chart_drawing.h"
#include "reports/weekly/chart_render.h"
#include "reports/weekly/weekly_document.h"
#include "reports/weekly/weekly_figures.h"
#include "reports/weekly/weekly_report.h"

namespace corvana::cli {
namespace {

struct WeeklyOptions {
    std::string kind;
    std::string stats;
    std::string details;
    std::optional<std::string> start;
    std::optional<std::string> end;
    std::string model = "RQ6";
    std::string outputFile;
    bool json = false;
};

void runWeekly(Io& io, const WeeklyOptions& o) {
    const bool delivery = o.kind == "delivery";

    // Each file passes its slot's check, as the upload slots apply it.
    const CsvTable stats = readCsvFile(o.stats);
    if (recognizeWeeklyTable(stats) != WeeklyTableKind::stats) throw UserError(std::string(STATS_SLOT_MESSAGE));
    const CsvTable details = readCsvFile(o.details);
    if (delivery) {
        if (recognizeWeeklyTable(details) != WeeklyTableKind::details) {
            throw UserError(std::string(DETAILS_SLOT_MESSAGE));
        }
    } else {
        checkAfterSalesCallList(details);
    }

    // A date left out is taken from the proposed week; with no proposal it
    // stays empty and the computation refuses it.
    std::string start = o.start.value_or("");
    std::string end = o.end.value_or("");
    if (!o.start || !o.end) {
        const auto proposal = proposeWeeklyRange(
            stats, details, delivery ? DELIVERY_VISIT_DATE_HEADER : AFTER_SALES_VISIT_DATE_HEADER);
        if (proposal) {
            if (!o.start) start = proposal->first;
            if (!o.end) end = proposal->second;
        }
    }

    const WeeklyReport report = delivery ? computeDeliveryWeekly(stats, details, start, end, o.model)
                                         : computeAfterSalesWeekly(stats, details, start, end);
    if (o.json) {
        io.out << jsonLine(weeklyReportJson(report));
        return;
    }
    // The export document with both charts embedded (the pie chart only for
    // the delivery report).
    const std::string bar = renderDrawingDataUri(drawCategoryBarChart(report));
    const std::string pie = delivery ? renderDrawingDataUri(drawScorePieChart(report)) : std::string();
    const std::string article = WeeklyReportDocument{report, bar, pie}.html();
    const std::string path = o.outputFile.empty() ? reportFileName(report.title) + ".html" : o.outputFile;
    writeFile(path, buildReportDocument(report.title, article));
    io.out << path << "\n";
}

}  // namespace

void addWeeklyCommand(CLI::App& app, Io& io) {
    auto* cmd = app.add_subcommand("weekly", "由数据统计表和回访清单生成交付或售后周报（HTML文档或JSON数据）");
    auto o = std::make_shared<WeeklyOptions>();
    cmd->add_option("--kind", o->kind, "周报类型：delivery（交付）或 afterSales（售后）")
        ->required()
        ->check(CLI::IsMember({"delivery", "afterSales"}));
    cmd->add_option("--stats", o->stats, "数据统计CSV")->required();
    cmd->add_option("--details", o->details, "回访清单CSV")->required();
    cmd->add_option("--start", o->start, "开始日期，YYYY-MM-DD（默认：建议的一周）");
    cmd->add_option("--end", o->end, "结束日期，YYYY-MM-DD（默认：建议的一周）");
    cmd->add_option("--model", o->model, "新车型名称（交付周报，默认 RQ6）");
    cmd->add_flag("--json", o->json, "以JSON输出数据，不写文档");
    cmd->add_option("-o,--output", o->outputFile, "HTML文档的保存路径（默认：当前目录下以周报标题命名）");
    cmd->callback([&io, o] {
        try {
            runWeekly(io, *o);
        } catch (const UserError& e) {
            printRefusal(io, o->json, e.what());
        }
    });
}

}  // namespace corvana::cli
