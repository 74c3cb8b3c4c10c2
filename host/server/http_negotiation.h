#pragma once
// What the page server reads in a request's headers and writes in every
// answer's: whether the request can be read at all (its framing and its
// Host), the path it asks for, whether the client takes brotli or waits for
// a 100 Continue, and the headers every answer carries. Only the server's own
// files include it.
#ifndef BOOST_BEAST_USE_STD_STRING_VIEW
#define BOOST_BEAST_USE_STD_STRING_VIEW
#endif
#include <boost/beast/http/message.hpp>
#include <ctime>
#include <string>
#include <string_view>

#include "host/resources/page_policy.h"

namespace corvana::host {

// Whether the server can read a request with these headers, or must answer
// 400 and close: a Transfer-Encoding other than exactly "chunked" (a body
// whose end the server cannot find would be read as the next request), or
// one beside a Content-Length; a Host missing from an HTTP/1.1 request, sent
// twice, or that is not a host with an optional port.
bool readableHeaders(const boost::beast::http::request_header<>& request);

// The target as a path and query: an absolute-form target
// ("http://host/about?x") loses its scheme and authority.
std::string_view originForm(std::string_view target);

// Whether the client waits for "100 Continue" before it sends the body.
bool expectsContinue(const boost::beast::http::request_header<>& request);

// Whether the client takes brotli: "br", or else "*", listed with a weight above 0.
bool acceptsBrotli(std::string_view acceptEncoding);

// A time as HTTP writes it: "Fri, 18 Dec 2026 09:30:00 GMT".
std::string httpDate(std::time_t time);

// httpDate of now, written once a second (on one thread).
const std::string& currentHttpDate();

// The headers every answer carries: the page's policy and the date.
template <class Body>
void addCommonHeaders(boost::beast::http::response<Body>& res) {
    res.set("Content-Security-Policy", PAGE_CONTENT_SECURITY_POLICY);
    res.set("X-Content-Type-Options", "nosniff");
    res.set(boost::beast::http::field::date, currentHttpDate());
}

// Whether a header value may go out as it is: no control character but the tab.
bool sendableHeaderValue(std::string_view value);

}  // namespace corvana::host
