#include "host/resources/page_policy.h"

namespace corvana::host {

std::string pageContentSecurityPolicy(std::string_view moreConnectSources) {
    // The policy ends with its connect-src directive: further sources join it.
    static_assert(PAGE_CONTENT_SECURITY_POLICY.ends_with("connect-src 'self'"));
    return std::string(PAGE_CONTENT_SECURITY_POLICY) + " " + std::string(moreConnectSources);
}

}  // namespace corvana::host
