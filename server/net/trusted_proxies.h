#pragma once

#include <boost/asio/ip/address.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tolvani {

// The peers (addresses or CIDR ranges, IPv4 and IPv6) whose X-Forwarded-For names the client.
class TrustedProxies {
  public:
    TrustedProxies() = default;
    // Throws std::runtime_error naming an entry that is neither an address nor a range.
    explicit TrustedProxies(const std::vector<std::string>& entries);

    bool trusts(const boost::asio::ip::address& address) const;

    // The client behind `peer`: from a trusted peer the right-most address of `forwarded_for` that is
    // not itself trusted (the left-most when all are), from anyone else the peer, whatever it sent.
    std::string client_address(const boost::asio::ip::address& peer, std::string_view forwarded_for) const;

  private:
    struct Range {
        boost::asio::ip::address_v6 network;  // IPv4 as mapped into IPv6
        unsigned prefix;
    };

    std::vector<Range> ranges_;
};

}  // namespace tolvani
