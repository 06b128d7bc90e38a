/*
 * Keeps two tables in step with the running nodes: realtime_nodes holds one heartbeat per node,
 * presence one row per node and user. A node adds its row, renews it with beat(), and writes
 * presence rows after hold_node() in the same transaction. The online queries join both tables, so
 * a presence row counts only through a node whose heartbeat is recent enough.
 */
#include "store/presence_repository.h"

#include "store/dialect.h"

namespace tolvani {

bool PresenceRepository::beat(const std::string& node_id, long long now) {
    soci::statement update =
        (session_.prepare << "UPDATE realtime_nodes SET heartbeat_at = :now WHERE id = :id", soci::use(now),
         soci::use(node_id));
    update.execute(true);
    // No row is updated when the id is unknown; the caller then has to add the node again before
    // its users can count as online.
    return update.get_affected_rows() == 1;
}

void PresenceRepository::add_node(const std::string& node_id, long long now) {
    // An id that is already there only gets its heartbeat renewed, so adding a node twice is
    // harmless.
    session_ << "INSERT INTO realtime_nodes (id, heartbeat_at) VALUES (:id, :now) "
                "ON CONFLICT (id) DO UPDATE SET heartbeat_at = excluded.heartbeat_at",
        soci::use(node_id), soci::use(now);
}

void PresenceRepository::remove_node(const std::string& node_id) {
    session_ << "DELETE FROM realtime_nodes WHERE id = :id", soci::use(node_id);
}

void PresenceRepository::remove_nodes_before(long long cutoff) {
    // A heartbeat equal to the cutoff stays, matching the >= in the online queries: with cutoff
    // 100, a node at 99 goes and one at 100 remains.
    session_ << "DELETE FROM realtime_nodes WHERE heartbeat_at < :cutoff", soci::use(cutoff);
}

bool PresenceRepository::hold_node(const std::string& node_id) {
    // KEY SHARE lets the heartbeat update the row; SQLite's BEGIN IMMEDIATE holds its one write lock.
    std::string lock = dialect_of(session_) == Dialect::kPostgres ? " FOR KEY SHARE" : "";
    // Only gives the selected 1 a place to go; whether a row came back is the answer.
    int found = 0;
    session_ << "SELECT 1 FROM realtime_nodes WHERE id = :id" + lock, soci::use(node_id), soci::into(found);
    return session_.got_data();
}

void PresenceRepository::add(const std::string& node_id, const std::string& user_id) {
    // A user already present on this node keeps the one row, so a single remove() undoes any
    // number of add() calls.
    session_ << "INSERT INTO presence (node_id, user_id) VALUES (:node_id, :user_id) "
                "ON CONFLICT (node_id, user_id) DO NOTHING",
        soci::use(node_id), soci::use(user_id);
}

void PresenceRepository::remove(const std::string& node_id, const std::string& user_id) {
    session_ << "DELETE FROM presence WHERE node_id = :node_id AND user_id = :user_id", soci::use(node_id),
        soci::use(user_id);
}

bool PresenceRepository::online(const std::string& user_id, long long cutoff) {
    int count = 0;
    // Counts nodes, not sockets: a user present on two nodes, one of them stale, gives 1 and is
    // online.
    session_ << "SELECT COUNT(*) FROM presence p JOIN realtime_nodes n ON n.id = p.node_id "
                "WHERE p.user_id = :user_id AND n.heartbeat_at >= :cutoff",
        soci::use(user_id), soci::use(cutoff), soci::into(count);
    return count > 0;
}

std::set<std::string> PresenceRepository::online_friends(const std::string& user_id, long long cutoff) {
    std::set<std::string> online;
    std::string friend_id;
    // Follows the friendship rows from user_id to friend_id only. Each fetch() overwrites
    // friend_id, so it is copied into the set before the next one.
    soci::statement select =
        (session_.prepare
             << "SELECT DISTINCT p.user_id FROM friendships f "
                "JOIN presence p ON p.user_id = f.friend_id JOIN realtime_nodes n ON n.id = p.node_id "
                "WHERE f.user_id = :user_id AND n.heartbeat_at >= :cutoff",
         soci::use(user_id), soci::use(cutoff), soci::into(friend_id));
    select.execute();
    while (select.fetch()) {
        online.insert(friend_id);
    }
    return online;
}

}  // namespace tolvani
