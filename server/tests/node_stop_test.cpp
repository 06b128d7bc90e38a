// Nodes on one PostgreSQL that stop, together or alone, or crash take their users offline, and a node
// that stays up keeps its own users online.
#include <gtest/gtest.h>
#include <soci/postgresql/soci-postgresql.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "core/ids.h"
#include "store/postgres_url.h"
#include "support/eventually.h"
#include "support/test_server.h"
#include "testing/server_process.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Enough users that a stopping node is still storing their going offline when it removes its row.
constexpr int kUsersPerNode = 40;
constexpr int kNodes = 2;

// What a round does to one node: kStops sends SIGTERM and expects exit status 0, kCrashes ends the
// process with no exit check, kStaysUp leaves it serving.
enum class Ending { kStaysUp, kStops, kCrashes };

struct Round {
    // Indexed by node number. kStaysUp is the first enumerator, so an entry left out of the braces
    // would mean a node that stays up.
    Ending endings[kNodes];
    int times;
};

// Stopping together is a race, so it runs many times. The crash comes last: nobody removes its rows.
const Round kRounds[] = {
    {{Ending::kStops, Ending::kStops}, 16},
    {{Ending::kStops, Ending::kStaysUp}, 1},
    {{Ending::kStaysUp, Ending::kStops}, 1},
    {{Ending::kCrashes, Ending::kStaysUp}, 1},
};

struct NodeUser {
    std::string id;
    std::string token;
};

// Reads the whole file at once. One that cannot be opened gives an empty string, not an error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class NodeStop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestDatabase::available(Backend::kPostgres)) {
            GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
        }
        database_.emplace(Backend::kPostgres, folder_.path());
    }

    // Starts or replaces one node. Both nodes share the database and the token secret. The node's
    // folder path depends on its number alone, so a restart gets the same one, while the log name
    // carries the round, so each process writes a log of its own.
    void start(int node, int round) {
        logs_[node] =
            folder_.path() / ("node" + std::to_string(node) + "-round" + std::to_string(round) + ".log");
        // Tokens signed by one node are good on every node; a short heartbeat lets a crash show soon.
        nodes_[node].emplace(folder_.path() / ("node" + std::to_string(node)),
                             std::vector<std::string>{"--database", database_->url(), "--presence-heartbeat",
                                                      "1", "--token-secret-file", secret_file_.string(),
                                                      "--costly-reads-per-minute-per-user", "100000",
                                                      // Its users all register from loopback.
                                                      "--registrations-per-address", "100000"},
                             0, logs_[node]);
    }

    // The node must be running, as the optional is dereferenced unchecked. The port is read on
    // each call because a restarted node is a new process.
    HttpClient http(int node) const { return HttpClient(nodes_[node]->port()); }

    // The random address keeps the accounts apart. EXPECT is used because gtest's ASSERT macros
    // only compile in functions that return void.
    NodeUser sign_up(int node) {
        bj::object body{{"email", "stop-" + random_token(8) + "@example.org"},
                        {"password", "geheim-12345"},
                        {"create", true}};
        HttpAnswer answer = http(node).post_with_key("/v1/auth/email", body);
        EXPECT_EQ(answer.status, 200u) << answer.body;
        std::string token(answer.json.at("token").as_string());
        // The user's id comes from the token's "sub" claim, in the form the friend list is later
        // compared with.
        return {std::string(token_claims(token).at("sub").as_string()), token};
    }

    // Those of the hub's friends whom the node shows online.
    std::set<std::string> online_friends(int node, const NodeUser& hub) const {
        HttpAnswer answer = http(node).get("/v1/friends", hub.token);
        std::set<std::string> online;
        for (const bj::value& entry : answer.json.at("friends").as_array()) {
            if (entry.at("user").at("online") == true) {
                online.insert(text(entry.at("user").at("id")));
            }
        }
        return online;
    }

    // Asks the database directly, so it also works when no node is left to answer. The table name
    // is pasted into the SQL, since a bind parameter cannot stand for one; pass literals only.
    int count_rows(const std::string& table) const {
        soci::session session(soci::postgresql, postgres_conninfo(database_->url()));
        int rows = 0;
        session << "SELECT COUNT(*) FROM " + table, soci::into(rows);
        return rows;
    }

    // Declared first because secret_file_ is built from it, and because members are destroyed in
    // reverse order: the node processes go before the database and the folder they use.
    TempFolder folder_;
    std::filesystem::path secret_file_ = folder_.path() / "token_secret";
    std::optional<TestDatabase> database_;
    // Empty means that the node has ended; the next round starts those again.
    std::optional<ServerProcess> nodes_[kNodes];
    std::filesystem::path logs_[kNodes];
};

TEST_F(NodeStop, UsersOfEndedNodesGoOfflineAndThoseOfALiveNodeStayOnline) {
    start(0, 0);
    start(1, 0);
    // Everyone befriends one hub, whose friend list shows who is online.
    NodeUser hub = sign_up(0);
    std::vector<NodeUser> users[kNodes];
    std::set<std::string> ids_of[kNodes];
    std::set<std::string> everyone;
    for (int node = 0; node < kNodes; ++node) {
        for (int i = 0; i < kUsersPerNode; ++i) {
            NodeUser user = sign_up(node);
            ASSERT_EQ(
                http(node).post("/v1/friends", bj::object{{"ids", bj::array{hub.id}}}, user.token).status,
                200u);
            users[node].push_back(user);
            ids_of[node].insert(user.id);
            everyone.insert(user.id);
        }
    }

    // One entry per run, 16 + 1 + 1 + 1 = 19 in all. Each points to the endings array inside
    // kRounds, which outlives the test.
    std::vector<const Ending*> rounds;
    for (const Round& round : kRounds) {
        rounds.insert(rounds.end(), round.times, round.endings);
    }
    for (int round = 0; round < static_cast<int>(rounds.size()); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Ending* endings = rounds[round];
        for (int node = 0; node < kNodes; ++node) {
            // Round 0 finds both nodes running from above. Later rounds restart only what the
            // round before ended, for example node 0 alone in round 17.
            if (!nodes_[node]) {
                start(node, round);
            }
        }
        // Lives for one round, so the users of a node that stays up remain connected until the
        // checks below are done. The hub opens no socket and so is not among the users expected
        // online.
        std::vector<std::unique_ptr<SocketClient>> sockets;
        for (int node = 0; node < kNodes; ++node) {
            for (const NodeUser& user : users[node]) {
                sockets.push_back(std::make_unique<SocketClient>(nodes_[node]->port(), user.token));
            }
        }
        // Node 0 must show all 80 users, also those connected to node 1, before anything ends.
        // Otherwise a user who had not come online yet would pass for one who went offline.
        ASSERT_TRUE(eventually([&] { return online_friends(0, hub) == everyone; }));

        // All signals go out before the first wait. Waiting in this loop would let the nodes stop
        // one after the other, and the race would not happen.
        for (int node = 0; node < kNodes; ++node) {
            if (endings[node] == Ending::kStops) {
                nodes_[node]->signal(SIGTERM);
            } else if (endings[node] == Ending::kCrashes) {
                nodes_[node]->crash();
                nodes_[node].reset();
            }
        }
        std::set<std::string> still_online;
        int live_nodes = 0;
        for (int node = 0; node < kNodes; ++node) {
            if (endings[node] == Ending::kStaysUp) {
                still_online.insert(ids_of[node].begin(), ids_of[node].end());
                ++live_nodes;
            } else if (endings[node] == Ending::kStops) {
                EXPECT_EQ(nodes_[node]->wait_exit(std::chrono::seconds(30)), 0);
                nodes_[node].reset();
                // A deadlock in PostgreSQL fails one of the sessions involved, which need not
                // change the exit status, so the log is searched as well.
                std::string log = read_file(logs_[node]);
                EXPECT_EQ(log.find("deadlock"), std::string::npos) << "node " << node << ":\n" << log;
            }
        }

        // With both processes gone nothing can change the tables any more, so they are counted
        // once, without waiting.
        if (live_nodes == 0) {
            // Rows left behind would spoil the rounds after.
            ASSERT_EQ(count_rows("realtime_nodes"), 0);
            ASSERT_EQ(count_rows("presence"), 0) << "no one stays online once every node stopped";
            continue;
        }
        // Picks the node to ask, for example 1 for {kCrashes, kStaysUp}. This relies on there
        // being just two nodes, of which at least one is up here.
        int live = endings[0] == Ending::kStaysUp ? 0 : 1;
        // A stopped node's users go offline at once, a crashed node's once its heartbeat is stale.
        EXPECT_TRUE(
            eventually([&] { return online_friends(live, hub) == still_online; }, std::chrono::seconds(20)));
        EXPECT_TRUE(
            eventually([&] { return count_rows("realtime_nodes") == live_nodes; }, std::chrono::seconds(20)))
            << "the live node sweeps the row of a crashed one";
        // One row for each connected user of the live node, which makes 40.
        EXPECT_EQ(count_rows("presence"), static_cast<int>(still_online.size()));
    }
}

}  // namespace
}  // namespace tolvani::testing
