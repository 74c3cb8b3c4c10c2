#include "intake/source_headers.h"

namespace corvana {

namespace {
const CallAttemptColumns FIRST_ATTEMPT{{FIRST_CALL_TIME_HEADER}, {FIRST_CALL_RESULT_HEADER}};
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
