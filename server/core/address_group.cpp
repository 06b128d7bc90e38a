/*
 * Turns a client address into the key that limits count under; parsing and printing it again gives
 * different spellings of one address the same key.
 */
#include "core/address_group.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>

namespace tolvani {
namespace asio = boost::asio;

std::string address_group(const std::string& client_address) {
    boost::system::error_code error;
    asio::ip::address address = asio::ip::make_address(client_address, error);
    if (error) {
        return client_address;
    }
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    }
    if (address.is_v4()) {
        return address.to_string();
    }
    asio::ip::address_v6::bytes_type bytes = address.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::make_address_v6(bytes).to_string() + "/64";
}

}  // namespace tolvani
