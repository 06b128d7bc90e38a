/*
 * Reads a request in two steps, header then body, so that what the server does not serve is
 * refused before its body is awaited. Failed reads and unacceptable headers each go through their
 * own overload of refusal_for, which builds the closing error answer; a peer that left or timed
 * out gives an empty result instead. Bytes behind the request stay in the caller's buffer, so the
 * next read on the connection must get the same one.
 */
#include "net/request_reader.h"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/string.hpp>

namespace tolvani {
namespace asio = boost::asio;
namespace beast = boost::beast;

namespace {

// A slow body gets longer than an idle connection, but not for ever.
constexpr auto kBodyTimeout = std::chrono::seconds(60);
// Errors come back as values beside the byte count rather than as exceptions, so that read can
// turn them into answers.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

ReadRequest refuse(http::status status, StatusCode code, std::string message) {
    return {std::nullopt, closing_answer(status, ApiError(code, std::move(message)))};
}

ReadRequest malformed() {
    return refuse(http::status::bad_request, StatusCode::kInvalidArgument, "Die Anfrage ist fehlerhaft.");
}

// Beast's HTTP errors share one category, so bad_method serves only to fetch it; socket errors and
// timeouts lie outside. The two exceptions belong to it as well, but mean that the peer closed the
// stream.
bool is_parse_error(const beast::error_code& error) {
    return error.category() == make_error_code(http::error::bad_method).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message;
}

ReadRequest unsupported_version() {
    return refuse(http::status::http_version_not_supported, StatusCode::kUnimplemented,
                  "Diese HTTP-Version wird nicht unterstützt.");
}

// A version as the request line writes it: digits, with at most one dot between digits.
bool is_version_text(std::string_view text) {
    std::size_t dot = text.find('.');
    auto digits = [](std::string_view part) {
        return !part.empty() &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // "2" and "2.0" pass; "2." fails on its empty half and "1.1.1" on the second dot.
    return dot == std::string_view::npos ? digits(text)
                                         : digits(text.substr(0, dot)) && digits(text.substr(dot + 1));
}

// The parser refuses versions of more than one digit a part, and reports a bare line feed the same way;
// only the first names a version.
bool names_another_version(const beast::flat_buffer& buffer) {
    std::string_view received(static_cast<const char*>(buffer.data().data()), buffer.size());
    std::string_view first_line = received.substr(0, received.find_first_of("\r\n"));
    std::size_t version = first_line.rfind(" HTTP/");
    if (version == std::string_view::npos) {
        return false;
    }
    // 6 is the length of " HTTP/". "GET / HTTP/2.0" leaves "2.0", another version; "GET /
    // HTTP/1.1" ended by a bare line feed leaves "1.1" and so counts as malformed.
    std::string_view named = first_line.substr(version + 6);
    return is_version_text(named) && named != "1.0" && named != "1.1";
}

// The answer to a failed read; none when the peer is gone or was idle too long.
ReadRequest refusal_for(const beast::error_code& error, const beast::flat_buffer& buffer) {
    // The limits and the version come before is_parse_error, which holds for them too and would
    // turn them into a plain 400.
    if (error == http::error::header_limit) {
        return refuse(http::status::request_header_fields_too_large, StatusCode::kInvalidArgument,
                      "Die Kopfzeilen der Anfrage sind zu groß.");
    }
    if (error == http::error::body_limit) {
        return refuse(http::status::payload_too_large, StatusCode::kInvalidArgument,
                      "Die Anfrage ist zu groß.");
    }
    if (error == http::error::bad_version && names_another_version(buffer)) {
        return unsupported_version();
    }
    return is_parse_error(error) ? malformed() : ReadRequest{};
}

// What the parser lets through but the server does not serve.
std::optional<ReadRequest> refusal_for(const http::request_parser<http::string_body>::value_type& header) {
    // The parser takes any single-digit version, HTTP/1.2 as well.
    if (header.version() != 10 && header.version() != 11) {
        // version() is ten times the major plus the minor number, so HTTP/1.2 arrives as 12.
        return unsupported_version();
    }
    // Counts fields, not names: a repeated name counts each time, and exactly 100 still pass.
    if (static_cast<std::size_t>(std::distance(header.begin(), header.end())) >
        RequestReader::kMaxHeaderFields) {
        return refuse(http::status::request_header_fields_too_large, StatusCode::kInvalidArgument,
                      "Die Anfrage hat zu viele Kopfzeilen.");
    }
    bool has_transfer_encoding = header.count(http::field::transfer_encoding) > 0;
    // Either case leaves the end of the body ambiguous: a proxy in front could see it elsewhere,
    // and the rest of one body would be taken for the next request.
    if (header.count(http::field::content_length) > 1 ||
        (has_transfer_encoding && header.count(http::field::content_length) > 0)) {
        return malformed();
    }
    // Only chunked is understood; any other coding would leave the body unread or misread.
    if (has_transfer_encoding && (header.count(http::field::transfer_encoding) > 1 ||
                                  !beast::iequals(header[http::field::transfer_encoding], "chunked"))) {
        return refuse(http::status::not_implemented, StatusCode::kUnimplemented,
                      "Diese Transfer-Kodierung wird nicht unterstützt.");
    }
    return std::nullopt;
}

bool expects_continue(const http::request_parser<http::string_body>::value_type& header) {
    return beast::iequals(header[http::field::expect], "100-continue");
}

}  // namespace

// error_response wants a request, and a refused one was never handed out, so an empty one with
// keep-alive off takes its place. The status is set afterwards because one code goes with several:
// kInvalidArgument is used here with 400, 413 and 431.
Response closing_answer(http::status status, const ApiError& error) {
    Request request(http::verb::unknown, "", 11);
    request.keep_alive(false);
    Response response = error_response(request, error);
    response.result(status);
    return response;
}

template <class Stream>
asio::awaitable<ReadRequest> RequestReader::read(Stream& stream, beast::flat_buffer& buffer) const {
    http::request_parser<http::string_body> parser;
    parser.header_limit(kMaxHeaderBytes);
    parser.body_limit(kMaxBodyBytes);
    // One deadline covers both the wait for the first byte and the whole header; arriving bytes do
    // not extend it.
    beast::get_lowest_layer(stream).expires_after(idle_timeout_);
    auto [header_error, header_bytes] =
        co_await http::async_read_header(stream, buffer, parser, tuple_awaitable);
    if (header_error) {
        co_return refusal_for(header_error, buffer);
    }
    if (std::optional<ReadRequest> refusal = refusal_for(parser.get())) {
        co_return std::move(*refusal);
    }
    // Replaces the idle deadline, and stays in force after read returns, while the answer is made
    // and written, until another is set.
    beast::get_lowest_layer(stream).expires_after(kBodyTimeout);
    // A client may hold its body back until it hears 100, so this goes out before the body is
    // read. is_done means that the request has no body to wait for.
    if (expects_continue(parser.get()) && !parser.is_done()) {
        http::response<http::empty_body> go_on(http::status::continue_, 11);
        auto [continue_error, continue_bytes] = co_await http::async_write(stream, go_on, tuple_awaitable);
        if (continue_error) {
            co_return ReadRequest{};
        }
    }
    // Goes on with the same parser, which already holds the header. A chunked body gives no total
    // in advance, so it may pass the limit only here and is then answered with 413.
    auto [body_error, body_bytes] = co_await http::async_read(stream, buffer, parser, tuple_awaitable);
    if (body_error) {
        co_return refusal_for(body_error, buffer);
    }
    co_return ReadRequest{parser.release(), std::nullopt};
}

// The template's body is visible in this file only, so each stream type it is used with needs its
// line here.
template asio::awaitable<ReadRequest> RequestReader::read(PlainStream&, beast::flat_buffer&) const;
template asio::awaitable<ReadRequest> RequestReader::read(TlsStream&, beast::flat_buffer&) const;

}  // namespace tolvani
