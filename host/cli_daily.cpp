// corvana-report daily: the daily report of one date as an HTML document, or
// its figures as JSON.
#include <array>
#include <fstream>
#include <memory>
#include <ostream>

#include "host/cli.h"
#include "host/parallel_read.h"
#include "intake/csv_table.h"
#include "intake/dates.h"
#include "intake/recognition.h"
#include "intake/user_error.h"
#include "output/report_document.h"
#include "output/report_json.h"
#include "reports/daily/call_stats.h"
#include "reports/daily/daily_document.h"
#include "reports/daily/roster.h"

namespace corvana::cli {
namespace {

// Filled in by the option bindings of addDailyCommand while the command line is parsed, and read
// when the callback runs.
struct DailyOptions {
    std::string roster;
    // Index i here, calls[i], DAILY_LINES()[i] and slots[i] in runDaily all mean the same line, so
    // a change of order must be made in each of them.
    std::array<std::string, 5> lines;  // in DAILY_LINES order
    std::string date;
    std::string outputFile;
    bool json = false;
};

void runDaily(Io& io, const DailyOptions& o) {
    // The six files are read at once. Each passes its slot's check, as the
    // upload slots apply it, and the first refusal in slot order is reported.
    std::vector<CsvFileRead> files =
        readCsvFiles({o.roster, o.lines[0], o.lines[1], o.lines[2], o.lines[3], o.lines[4]});
    // Moves the table out, so each index may be taken only once. A refusal is thrown here and not
    // while reading, which is what makes the order of the calls the order of reporting.
    auto take = [&files](std::size_t i) {
        if (!files[i].refusal.empty()) throw UserError(files[i].refusal);
        return std::move(files[i].table);
    };
    const CsvTable roster = take(0);
    if (!isRosterTable(roster)) throw UserError(std::string(ROSTER_SLOT_MESSAGE));
    std::array<CsvTable, 5> calls;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // File 0 is the roster, so line i is file i + 1: the delivery list is file 1, the
        // fault-repair list file 5.
        calls[i] = take(i + 1);
        DAILY_LINES()[i].check(calls[i]);
    }
    // Comes after the files, so a bad file is reported ahead of a bad date.
    if (!parseCellDate(o.date)) throw UserError("请选择正确的日报日期");

    const std::vector<std::string> staff = rosterNames(roster);
    DailyReportDocument doc;
    doc.selectedDate = o.date;
    doc.attendance = lookupAttendance(roster, o.date);
    doc.rosterPeopleCount = static_cast<long long>(staff.size());
    // Pointers to the named fields let one loop fill them: slot 2 receives the report built from
    // calls[2], the low-score list.
    std::array<DailyLineReport*, 5> slots = {&doc.deliveryReport, &doc.afterSalesReport, &doc.lowScoreReport,
                                             &doc.lfpReport, &doc.faultRepairReport};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        *slots[i] = buildDailyLineReport(DAILY_LINES()[i], calls[i], o.date, staff);
    }

    // Returns ahead of the attendance check below, so a date without a roster column still gives
    // its figures as JSON.
    if (o.json) {
        io.out << jsonLine(dailyFiguresJson(doc, staff));
        return;
    }
    // The report is shown only for a date that the roster has a column for.
    if (!doc.attendance.found) {
        // The message names the column header that was looked for, or just "that date" when there
        // is none.
        const std::string& header = doc.attendance.dateHeader;
        throw UserError("班表中未找到" + (header.empty() ? std::string("该日期") : header));
    }
    const std::string title = dailyReportTitle(o.date);
    const std::string path = o.outputFile.empty() ? reportFileName(title) + ".html" : o.outputFile;
    writeFile(path, buildReportDocument(title, renderDailyReport(doc)));
    io.out << path << "\n";
}

}  // namespace

void addDailyCommand(CLI::App& app, Io& io) {
    auto* cmd = app.add_subcommand("daily", "由班表和五类回访清单生成某一日期的日报（HTML文档或JSON数据）");
    // The options are bound to fields of this object and the callback runs after this function has
    // returned, so the callback's copy of the pointer keeps them alive. Io is held by reference
    // and must outlive the parse.
    auto o = std::make_shared<DailyOptions>();
    cmd->add_option("--roster", o->roster, "班表CSV")->required();
    cmd->add_option("--delivery", o->lines[0], "交付回访清单CSV")->required();
    cmd->add_option("--after-sales", o->lines[1], "售后回访清单CSV")->required();
    cmd->add_option("--low-score", o->lines[2], "随手评低分回访清单CSV")->required();
    cmd->add_option("--lfp", o->lines[3], "LFP电池专项回收回访清单CSV")->required();
    cmd->add_option("--fault-repair", o->lines[4], "故障维修回访清单CSV")->required();
    cmd->add_option("--date", o->date, "日报日期，YYYY-MM-DD")->required();
    cmd->add_flag("--json", o->json, "以JSON输出数据，不写文档");
    cmd->add_option("-o,--output", o->outputFile, "HTML文档的保存路径（默认：当前目录下以日报标题命名）");
    cmd->callback([&io, o] {
        try {
            runDaily(io, *o);
        } catch (const UserError& e) {
            printRefusal(io, o->json, e.what());
        }
    });
}

}  // namespace corvana::cli
