// libFuzzer target: the cell readers and the white-space helpers on arbitrary
// text. Besides crashes and sanitizer reports it stops on broken promises:
// a date cell is in the one-day window of its own date and in no other, an
// ISO date reads back as itself, a count is always finite, and trimming and
// white-space removal are idempotent on valid text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "intake/dates.h"
#include "intake/decode.h"
#include "intake/numbers.h"
#include "intake/text.h"
#include "reports/report_titles.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

volatile std::size_t sink;  // keeps results that are not otherwise checked

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvana;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<Date> date = parseCellDate(text);
    const Date someDay = Date::fromCivil(2025, 11, 3);
    if (date) {
        check(inRange(text, *date, addDays(*date, 1)));
        check(!inRange(text, addDays(*date, 1), addDays(*date, 2)));
        check(!inRange(text, *date, *date));
        const std::string iso = formatIsoDate(*date);
        if (date->year() >= 1000 && date->year() <= 9999) check(parseCellDate(iso) == date);
        sink = shortRangeLabel(*date, addDays(*date, 6)).size() +
               fullRangeLabel(addDays(*date, -6), *date).size() + dailyReportTitle(iso).size();
    } else {
        check(!inRange(text, someDay, addDays(someDay, 1)));
    }

    check(std::isfinite(toCount(text)));
    sink = plainOrderNumber(text).size();
    check(!dailyReportTitle(text).empty());

    const std::string_view trimmed = trim(text);
    check(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size());
    const std::string removed = removeWhiteSpace(text);
    const std::string collapsed = collapseWhiteSpace(text);
    if (isStrictUtf8(text)) {
        check(trim(trimmed) == trimmed);
        check(removeWhiteSpace(removed) == removed);
        check(collapseWhiteSpace(collapsed) == collapsed);
        check(trim(collapsed) == collapsed);
        check(removed.size() <= text.size() && collapsed.size() <= text.size());
    }
    return 0;
}
