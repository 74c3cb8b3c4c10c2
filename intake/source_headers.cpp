/*
 * Fills the three attempt sets at start-up from one pair of time and result column lists per call
 * attempt. The sets copy those pairs, so the pairs must be defined above them: initialisation
 * follows the order of definition within the file. The copied names are views of string literals,
 * which last for the whole run.
 */
#include "intake/source_headers.h"

namespace corvana {

namespace {

// Every parenthesis in the attempt columns is full-width.
constexpr std::string_view FIRST_CALL_RESULT_HEADER = "首呼接通情况";
constexpr std::string_view SECOND_CALL_TIME_HEADER = "二呼时间（首呼未完成回访）";
constexpr std::string_view SECOND_CALL_TIME_SHORT_HEADER = "二呼时间";
constexpr std::string_view SECOND_CALL_RESULT_HEADER = "二呼接通情况";
constexpr std::string_view THIRD_CALL_TIME_HEADER = "三呼时间（二呼未完成回访）";
constexpr std::string_view THIRD_CALL_TIME_SHORT_HEADER = "三呼时间";
constexpr std::string_view THIRD_CALL_RESULT_HEADER = "三呼接通情况";
constexpr std::string_view FOURTH_CALL_TIME_HEADER = "四呼时间（三呼未完成回访）";
constexpr std::string_view FOURTH_CALL_TIME_SHORT_HEADER = "四呼时间";
constexpr std::string_view FOURTH_CALL_RESULT_HEADER = "四呼接通情况";

const CallAttemptColumns FIRST_ATTEMPT{{FIRST_CALL_TIME_HEADER}, {FIRST_CALL_RESULT_HEADER}};
// The long name stands first because the alternatives are kept in order; the first attempt has a
// single time name and so no second choice.
const CallAttemptColumns SECOND_ATTEMPT{{SECOND_CALL_TIME_HEADER, SECOND_CALL_TIME_SHORT_HEADER},
                                        {SECOND_CALL_RESULT_HEADER}};
const CallAttemptColumns THIRD_ATTEMPT{{THIRD_CALL_TIME_HEADER, THIRD_CALL_TIME_SHORT_HEADER},
                                       {THIRD_CALL_RESULT_HEADER}};
const CallAttemptColumns FOURTH_ATTEMPT{{FOURTH_CALL_TIME_HEADER, FOURTH_CALL_TIME_SHORT_HEADER},
                                        {FOURTH_CALL_RESULT_HEADER}};

}  // namespace

const AttemptSet TWO_ATTEMPTS{FIRST_ATTEMPT, SECOND_ATTEMPT};
const AttemptSet THREE_ATTEMPTS{FIRST_ATTEMPT, SECOND_ATTEMPT, THIRD_ATTEMPT};
const AttemptSet FOUR_ATTEMPTS{FIRST_ATTEMPT, SECOND_ATTEMPT, THIRD_ATTEMPT, FOURTH_ATTEMPT};

}  // namespace corvana
