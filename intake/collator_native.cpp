/*
 * Orders UTF-8 texts by ICU's zh-CN collation: the factory builds one ICU collator, throwing if
 * that fails, and each comparison reuses it.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include "intake/collator.h"

namespace corvana {

namespace {

class IcuCollator final : public Collator {
public:
    IcuCollator() {
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(icu::Locale("zh", "CN"), status));
        // ICU warnings, such as falling back to a parent locale's data, are not failures and pass.
        if (U_FAILURE(status) || !collator_) {
            throw std::runtime_error(std::string("zh-CN collator unavailable: ") + u_errorName(status));
        }
    }

    int compare(std::string_view a, std::string_view b) const override {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = collator_->compareUTF8(
            icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        // If ICU reports an error, the texts are ordered by their bytes, which puts "A9" before
        // "a9".
        if (U_FAILURE(status)) return a.compare(b);
        // UCOL_LESS, UCOL_EQUAL and UCOL_GREATER are -1, 0 and 1, the signs callers expect.
        return static_cast<int>(r);
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

}  // namespace

std::unique_ptr<Collator> makeZhCnCollator() { return std::make_unique<IcuCollator>(); }

}  // namespace corvana
