// corvana-report weekly: the delivery or after-sales weekly report of a week,
// written as the export document with its charts, or its figures as JSON.
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "host/cli/cli.h"
#include "host/cli/cli_workbench.h"
#include "workbench/figures_json.h"
#include "intake/user_error.h"

namespace corvana::cli {
namespace {

struct WeeklyOptions {
    std::string kind;
    std::string stats;
    std::string details;
    std::optional<std::string> start;
    std::optional<std::string> end;
    std::optional<std::string> model;
    std::string outputFile;
    bool json = false;
};

void runWeekly(Io& io, const WeeklyOptions& o) {
    CliWorkbench workbench;
    workbench.dispatch(SwitchMode{o.kind == "delivery" ? ReportMode::delivery : ReportMode::afterSales});
    // Loading the second table proposes the week (and, for delivery, the model
    // RQ6); a date or model given on the command line replaces the proposal,
    // as typing into the field does.
    workbench.loadFiles({{SourceKind::stats, o.stats}, {SourceKind::details, o.details}});
    if (o.start) workbench.dispatch(SetStartDate{*o.start});
    if (o.end) workbench.dispatch(SetEndDate{*o.end});
    if (o.model) workbench.dispatch(SetModelName{*o.model});

    workbench.dispatch(GenerateWeeklyReport{}, /*renderCharts=*/!o.json);
    if (o.json) {
        io.out << weeklyReportJson(*workbench.model().weeklyReport()) << "\n";
        return;
    }
    workbench.saveAs(o.outputFile);
    workbench.dispatch(DownloadReportHtml{});
    for (const std::string& path : workbench.savedFiles()) io.out << path << "\n";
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
