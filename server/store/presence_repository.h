#pragma once

#include <soci/soci.h>

#include <set>
#include <string>

namespace tolvani {

// Which users hold a socket with the status shown, per node. A node's rows count while its heartbeat
// is not older than the cutoff, so the users of a node that died go offline by themselves.
class PresenceRepository {
  public:
    explicit PresenceRepository(soci::session& session) : session_(session) {}

    // Renews the node's heartbeat; false when the node's row is gone (another node found it stale).
    bool beat(const std::string& node_id, long long now);
    void add_node(const std::string& node_id, long long now);
    // The node's presence rows go with it.
    void remove_node(const std::string& node_id);
    void remove_nodes_before(long long cutoff);
    // Inside a write transaction: keeps the node's row, and so its presence rows, from being removed
    // until the transaction ends; false when the row is gone. A removal locks that row before its cascade
    // reaches presence, so whoever writes presence rows locks the row first, or the two deadlock.
    bool hold_node(const std::string& node_id);

    void add(const std::string& node_id, const std::string& user_id);
    void remove(const std::string& node_id, const std::string& user_id);

    bool online(const std::string& user_id, long long cutoff);
    // The users whom `user_id` has a friendship entry for and who are online.
    std::set<std::string> online_friends(const std::string& user_id, long long cutoff);

  private:
    soci::session& session_;
};

}  // namespace tolvani
