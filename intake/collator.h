#pragma once
// Text ordering for the locale zh-CN (Han characters by pinyin, default
// strength, digits compared one by one). The native build uses ICU
// (collator_native.cpp); in the browser the page supplies its own
// Intl.Collator('zh-CN') through a FunctionCollator.
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace corvana {

class Collator {
public:
    virtual ~Collator() = default;
    // Negative when a sorts before b, 0 when they compare equal, positive
    // when a sorts after b. Texts are UTF-8.
    virtual int compare(std::string_view a, std::string_view b) const = 0;
};

// A collator backed by any comparison function, e.g. a JavaScript callback.
class FunctionCollator final : public Collator {
public:
    using Compare = std::function<int(std::string_view, std::string_view)>;
    explicit FunctionCollator(Compare compare) : compare_(std::move(compare)) {}
    int compare(std::string_view a, std::string_view b) const override { return compare_(a, b); }

private:
    Compare compare_;
};

// The ICU zh-CN collator. Native builds only (defined in collator_native.cpp).
// Throws std::runtime_error when ICU cannot provide it.
std::unique_ptr<Collator> makeZhCnCollator();

}  // namespace corvana
