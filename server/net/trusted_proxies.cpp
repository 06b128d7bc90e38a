/*
 * Decides which address counts as the client when requests arrive through proxies. Configured
 * entries become IPv6 networks with a prefix length, IPv4 ones in mapped form, so one bitwise
 * comparison serves both families. The header is read only for a trusted peer, and then from right
 * to left until a hop is not trusted or not an address.
 */
#include "net/trusted_proxies.h"

#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <optional>
#include <stdexcept>

namespace tolvani {
namespace ip = boost::asio::ip;

namespace {

// One form for both families, so that a mapped IPv4 peer on an IPv6 listener matches an IPv4 range.
ip::address_v6 as_v6(const ip::address& address) {
    return address.is_v4() ? ip::make_address_v6(ip::v4_mapped, address.to_v4()) : address.to_v6();
}

ip::address unmapped(const ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    }
    return address;
}

bool same_prefix(const ip::address_v6& a, const ip::address_v6& b, unsigned prefix) {
    ip::address_v6::bytes_type left = a.to_bytes();
    ip::address_v6::bytes_type right = b.to_bytes();
    for (unsigned bit = 0; bit < prefix; bit += 8) {
        unsigned bits = std::min(8u, prefix - bit);
        auto mask = static_cast<unsigned char>(0xff << (8 - bits));
        if ((left[bit / 8] & mask) != (right[bit / 8] & mask)) {
            return false;
        }
    }
    return true;
}

// A proxy may append a port ("203.0.113.5:4711", "[2001:db8::1]:4711").
std::optional<ip::address> parse_hop(std::string_view hop) {
    boost::system::error_code error;
    // The whole text is tried first, because a bare IPv6 address has colons that must not be taken
    // for a port.
    ip::address address = ip::make_address(hop, error);
    if (!error) {
        return unmapped(address);
    }
    if (hop.starts_with('[')) {
        hop = hop.substr(1, hop.find(']') - 1);
    } else if (hop.find(':') == hop.rfind(':')) {
        // A single colon separates a port. Several colons without brackets leave the text as it
        // is, and the second attempt fails again.
        hop = hop.substr(0, hop.find(':'));
    }
    address = ip::make_address(hop, error);
    return error ? std::nullopt : std::optional(unmapped(address));
}

}  // namespace

TrustedProxies::TrustedProxies(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        std::size_t slash = entry.find('/');
        boost::system::error_code error;
        ip::address address = ip::make_address(entry.substr(0, slash), error);
        if (error) {
            throw std::runtime_error("trusted-proxy: not an address or range: " + entry);
        }
        unsigned bits = address.is_v4() ? 32 : 128;
        unsigned prefix = bits;
        if (slash != std::string::npos) {
            std::string length = entry.substr(slash + 1);
            if (length.empty() || length.size() > 3 ||
                length.find_first_not_of("0123456789") != std::string::npos || std::stoul(length) > bits) {
                throw std::runtime_error("trusted-proxy: bad prefix length: " + entry);
            }
            prefix = static_cast<unsigned>(std::stoul(length));
        }
        // The mapped form puts 96 fixed bits before an IPv4 address, so /8 becomes 104. Host bits
        // in an entry do no harm, since the comparison masks both sides.
        ranges_.push_back({as_v6(address), address.is_v4() ? prefix + 96 : prefix});
    }
}

bool TrustedProxies::trusts(const ip::address& address) const {
    ip::address_v6 v6 = as_v6(unmapped(address));
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [&](const Range& range) { return same_prefix(range.network, v6, range.prefix); });
}

std::string TrustedProxies::client_address(const ip::address& peer, std::string_view forwarded_for) const {
    ip::address client = unmapped(peer);
    if (!trusts(client)) {
        return client.to_string();
    }
    std::vector<std::string> hops;
    boost::algorithm::split(hops, forwarded_for, [](char c) { return c == ','; });
    for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
        boost::algorithm::trim(*hop);
        std::optional<ip::address> address = parse_hop(*hop);
        if (!address) {
            // What lies left of a hop that is not an address cannot be trusted.
            break;
        }
        // Assigned before the trust check, so that when every hop is trusted the left-most one
        // remains.
        client = *address;
        if (!trusts(client)) {
            break;
        }
    }
    return client.to_string();
}

}  // namespace tolvani
