/*
 * Judges and takes apart request headers as text, and formats the date and checks the values that
 * answers carry. The parsers cut string views out of the caller's text instead of copying it, so
 * what they return lives only as long as that text. Framing and Host are judged separately, and a
 * request is readable only when both pass. Brotli acceptance splits the list at commas and leaves
 * each entry's parameters to the weight parser. The one state kept between calls is the date text,
 * held per thread.
 */
#include "host/server/http_negotiation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

namespace corvana::host {

namespace http = boost::beast::http;

namespace {

std::string_view trimSpaces(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    // Without this return, a blank string would reach substr with npos as its start, which throws.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator form also compares lengths, so "br" does not match "brotli". The casts
    // matter because tolower is undefined for a negative char.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool startsIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The framing a Transfer-Encoding names is readable only as exactly one
// coding, "chunked", whatever its case and the spaces around it.
bool chunkedOnly(const http::request_header<>& request) {
    const auto [first, last] = request.equal_range(http::field::transfer_encoding);
    // With no Transfer-Encoding there is nothing to judge here, whether or not a Content-Length is
    // present.
    if (first == last) return true;
    // A second Transfer-Encoding line is refused even if both say "chunked", and so is any such
    // header before HTTP/1.1.
    if (std::next(first) != last || request.version() < 11) return false;
    // The whole value is compared, so a list such as "gzip, chunked" fails too.
    return equalsIgnoringCase(trimSpaces(first->value()), "chunked") &&
           request.find(http::field::content_length) == request.end();
}

// host [":" port], the host a name, an IPv4 address or a bracketed IPv6 one.
bool hostWithPort(std::string_view value) {
    std::string_view host = value;
    std::string_view port;
    if (value.starts_with('[')) {
        const std::size_t close = value.find(']');
        // Refuses a bracket never closed and the empty "[]".
        if (close == std::string_view::npos || close == 1) return false;
        const std::string_view literal = value.substr(1, close - 1);
        if (!std::all_of(literal.begin(), literal.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            })) {
            return false;
        }
        const std::string_view rest = value.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return false;
        port = rest.empty() ? rest : rest.substr(1);
        // An empty host passes the name check below; the literal was already checked above. For
        // "[::1]:8080" only the port "8080" is left to check.
        host = {};
    } else if (const std::size_t colon = value.find(':'); colon != std::string_view::npos) {
        // The first colon splits, so an unbracketed "::1" has an empty host and is refused, and
        // "a:1:2" fails on its port "1:2".
        host = value.substr(0, colon);
        port = value.substr(colon + 1);
        if (host.empty()) return false;
    } else if (host.empty()) {
        return false;
    }
    constexpr std::string_view NAME_MARKS = "-._~!$&'()*+,;=%";
    const bool nameOk = std::all_of(host.begin(), host.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || NAME_MARKS.find(c) != std::string_view::npos;
    });
    // An empty port passes, so "host:" is accepted like "host".
    const bool portOk = port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    return nameOk && portOk;
}

bool hostIsSound(const http::request_header<>& request) {
    const auto [first, last] = request.equal_range(http::field::host);
    if (first == last) return request.version() < 11;
    return std::next(first) == last && hostWithPort(first->value());
}

// The weight of one Accept-Encoding entry ("br;q=0.5" → 0.5, "br" → 1); an
// unreadable weight counts as 0.
double encodingWeight(std::string_view parameters) {
    double weight = 1.0;
    std::size_t start = 0;
    while (start < parameters.size()) {
        const std::size_t end = std::min(parameters.find(';', start), parameters.size());
        const std::string_view parameter = trimSpaces(parameters.substr(start, end - start));
        if (parameter.size() >= 2 && equalsIgnoringCase(parameter.substr(0, 2), "q=")) {
            const std::string_view value = parameter.substr(2);
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), weight);
            // from_chars leaves the weight untouched when it finds no number and stops early on
            // "0.5x"; both cases become 0 instead of keeping a usable weight.
            if (ec != std::errc() || ptr != value.data() + value.size()) weight = 0.0;
        }
        start = end + 1;
    }
    return weight;
}

}  // namespace

bool readableHeaders(const http::request_header<>& request) { return chunkedOnly(request) && hostIsSound(request); }

std::string_view originForm(std::string_view target) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (!startsIgnoringCase(target, scheme)) continue;
        const std::string_view rest = target.substr(scheme.size());
        const std::size_t pathStart = std::min(rest.find_first_of("/?"), rest.size());
        const std::string_view path = rest.substr(pathStart);
        // "http://host" and "http://host?x" ask for the root.
        return path.starts_with('/') ? path : "/";
    }
    return target;
}

bool expectsContinue(const http::request_header<>& request) {
    // A missing Expect reads as an empty value, which does not match.
    return request.version() >= 11 && equalsIgnoringCase(trimSpaces(request[http::field::expect]), "100-continue");
}

bool acceptsBrotli(std::string_view acceptEncoding) {
    // Unset means not listed, which differs from refused: "br;q=0, *" gives false because the
    // explicit entry outranks the wildcard, while "gzip, *;q=0.5" gives true.
    std::optional<bool> brotli, anyEncoding;
    std::size_t start = 0;
    while (start < acceptEncoding.size()) {
        const std::size_t end = std::min(acceptEncoding.find(',', start), acceptEncoding.size());
        const std::string_view entry = acceptEncoding.substr(start, end - start);
        const std::size_t semicolon = std::min(entry.find(';'), entry.size());
        const std::string_view coding = trimSpaces(entry.substr(0, semicolon));
        // Without a semicolon the parameters are empty and the weight stays 1.
        const bool accepted = encodingWeight(entry.substr(semicolon)) > 0.0;
        if (equalsIgnoringCase(coding, "br")) brotli = accepted;
        if (coding == "*") anyEncoding = accepted;
        start = end + 1;
    }
    return brotli.value_or(anyEncoding.value_or(false));
}

std::string httpDate(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    // Spelled out rather than through strftime, whose names follow the locale.
    static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A date with a four-digit year takes 29 characters and the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[utc.tm_wday], utc.tm_mday,
                  MONTHS[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// The reference is to this thread's own string, which a later call on the same thread may rewrite;
// copy it to keep it.
const std::string& currentHttpDate() {
    thread_local std::time_t written = 0;
    thread_local std::string date;
    const std::time_t now = std::time(nullptr);
    if (now != written) {
        written = now;
        date = httpDate(now);
    }
    return date;
}

bool sendableHeaderValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters, refusing UTF-8 text. CR and LF must be refused because they would end the
        // header line inside the value.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

}  // namespace corvana::host
