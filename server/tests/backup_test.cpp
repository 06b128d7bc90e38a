// `tolvani-server backup`: an online copy of a node's SQLite database, taken while moves and chat
// messages are being written, holds everything acknowledged before it began and serves a new node.
// PostgreSQL's dump and restore, as documented, serve a new node too.
#include <gtest/gtest.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "match/games/dice/dice_rules.h"
#include "store/database.h"
#include "store/sqlite_backup.h"
#include "support/command_line.h"
#include "support/match_client.h"
#include "support/social_setup.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Movers and chatters run as one thread each, so the backup meets four concurrent writers of two
// kinds.
constexpr int kMovers = 2;
constexpr int kChatters = 2;
// Three channels with 100 messages each let a chatter write at most 300 messages, after which its
// thread ends by itself.
constexpr int kRecipientsPerChatter = 3;
// The history lists a channel's newest 100 messages: a channel is never written beyond.
constexpr int kMessagesPerChannel = 100;
// Acknowledgements of each kind before the backup, and after it, while it runs.
constexpr int kAcksAround = 20;

// Runs the server binary as a separate process, so the command works on the database from outside
// the server that is writing to it. The arguments go into a command line unquoted, so paths in
// them must hold no spaces.
CommandResult run_server_command(const std::string& arguments) {
    return run_command(std::string(TOLVANI_SERVER_BINARY) + " " + arguments);
}

// What the load was told had been stored, and when.
struct Acknowledged {
    // Guards the three maps while the load runs. The counters are atomic instead, so the waiting
    // test thread can poll them without taking the lock.
    std::mutex mutex;
    std::map<std::string, std::vector<std::pair<Clock::time_point, long long>>> moves;       // by match
    // Points into the test's vector of clients, which must neither grow nor go away while these
    // pointers are in use.
    std::map<std::string, const MatchClient*> players;                                       // by match
    std::map<std::string, std::vector<std::pair<Clock::time_point, std::string>>> messages;  // by channel
    std::atomic<int> move_count{0};
    std::atomic<int> message_count{0};

    // Called only once the server's answer has arrived, so the recorded time is never earlier than
    // the acknowledgement. An entry stamped before the backup began was therefore acknowledged
    // before it began.
    void move(const MatchClient& player, const bj::value& view) {
        std::lock_guard lock(mutex);
        moves[match_id_of(view)].emplace_back(Clock::now(), view.at("moveCount").to_number<long long>());
        players[match_id_of(view)] = &player;
        ++move_count;
    }
    // Same rule as for moves: the time is taken after the acknowledgement, never at the moment of
    // sending.
    void message(const std::string& channel_id, const std::string& text) {
        std::lock_guard lock(mutex);
        messages[channel_id].emplace_back(Clock::now(), text);
        ++message_count;
    }
};

// Plays solo dice matches, one after the other, until told to stop.
void play(const MatchClient& player, const std::atomic<bool>& stop, Acknowledged& acknowledged) {
    // Each pass creates a new match, so moves keep coming however long the backup takes.
    while (!stop) {
        RpcResult created = player.create({});
        ASSERT_TRUE(created.ok()) << created.message;
        bj::value view = created.data;
        // Each category takes two moves, a roll and then the score that uses it. Each move is
        // built on the view the previous one returned, so the calls cannot be reordered or sent in
        // parallel.
        for (dice::Category category : dice::kCategories) {
            for (bool roll : {true, false}) {
                RpcResult moved =
                    roll ? player.roll(view) : player.score(view, std::string(dice::category_key(category)));
                // A failed assertion leaves only this function and so ends this one thread; the
                // other writers go on.
                ASSERT_TRUE(moved.ok()) << moved.message;
                view = moved.data;
                acknowledged.move(player, view);
                // Checked after every move, so that at most one more move is finished once the
                // stop flag is set.
                if (stop) {
                    return;
                }
            }
        }
    }
}

// Writes to each channel in turn until told to stop or every channel is full.
void chat(SocketClient& socket, const std::vector<std::string>& channel_ids, const std::atomic<bool>& stop,
          Acknowledged& acknowledged) {
    // The index picks the channel by remainder: with three channels, messages 0, 3, 6 go to the
    // first and 1, 4, 7 to the second. The bound of 300 then gives each channel exactly 100, as
    // many as one history request can list.
    for (int i = 0; i < kMessagesPerChannel * static_cast<int>(channel_ids.size()) && !stop; ++i) {
        const std::string& channel_id = channel_ids[i % channel_ids.size()];
        // The running number makes each text unique within a channel, so the later check can look
        // messages up by text alone.
        std::string text = "Nachricht " + std::to_string(i);
        socket.write_chat(channel_id, text);
        acknowledged.message(channel_id, text);
    }
}

std::string sqlite_integrity(const fs::path& file) {
    soci::session session(soci::sqlite3, "db=" + file.string());
    std::string verdict;
    session << "PRAGMA integrity_check", soci::into(verdict);
    return verdict;
}

// Gives each test a running SQLite server of its own and a separate folder for the backups. The
// server keeps nothing in that folder, which lets the refusal test demand that it be empty at the
// end.
class Backup : public ::testing::Test {
  protected:
    // Lifts the limits on writes and chat messages far above what the load reaches; otherwise a
    // writer would be refused for its speed and its assertion would fail.
    static void adjust(Config& config) {
        config.writes_per_minute_per_user = 100000;
        config.chat_messages_per_minute = 100000;
    }

    // The file is taken from the configured database URL. The result is dereferenced unchecked,
    // which holds because this fixture always starts the server on SQLite.
    std::string database_path() const { return sqlite_file_of(server_.config().database_url())->string(); }

    TestServer server_{Backend::kSqlite, adjust};
    TempFolder folder_;
};

// Puts load on a server, backs it up from a second process, starts a new node on the copy and
// compares that node with the list of acknowledgements. Only what was acknowledged before the
// backup began must be there; later writes may or may not be.
TEST_F(Backup, HoldsEverythingAcknowledgedBeforeItBeganAndServesARestoredNode) {
    // Filled completely before the first thread starts, because threads and acknowledgements keep
    // references to its elements.
    std::vector<MatchClient> movers;
    for (int i = 0; i < kMovers; ++i) {
        movers.emplace_back(server_, server_.sign_up());
    }
    struct Chatter {
        TestUser user;
        std::unique_ptr<SocketClient> socket;
        std::vector<std::string> channel_ids;
    };
    std::vector<Chatter> chatters(kChatters);
    for (Chatter& chatter : chatters) {
        chatter.user = server_.sign_up();
        chatter.socket = std::make_unique<SocketClient>(server_.port(), chatter.user.token);
        for (int i = 0; i < kRecipientsPerChatter; ++i) {
            TestUser recipient = server_.sign_up();
            // A new chat can be joined only between friends, so the friendship has to exist before
            // the join below.
            befriend(server_.server(), chatter.user.id, recipient.id);
            chatter.channel_ids.push_back(chatter.socket->join_chat(recipient.id));
        }
    }

    Acknowledged acknowledged;
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (const MatchClient& mover : movers) {
        // The loop variable is itself a reference to an element of the vector, so capturing it by
        // reference remains valid after the loop has moved on.
        load.emplace_back([&] { play(mover, stop, acknowledged); });
    }
    for (Chatter& chatter : chatters) {
        load.emplace_back([&] { chat(*chatter.socket, chatter.channel_ids, stop, acknowledged); });
    }
    // Waits for both kinds, so that the backup starts with at least 20 moves and 20 messages
    // already acknowledged and the checks at the end have something to compare.
    auto wait_for_acks = [&](int moves, int messages) {
        while (acknowledged.move_count < moves || acknowledged.message_count < messages) {
            std::this_thread::yield();
        }
    };
    wait_for_acks(kAcksAround, kAcksAround);

    fs::path backup_file = folder_.path() / "tolvani-backup.db";
    // The dividing line for every later check. It is taken before the command starts, so an
    // acknowledgement stamped earlier came before the backup read anything.
    Clock::time_point began = Clock::now();
    int moves_before = acknowledged.move_count;
    int messages_before = acknowledged.message_count;
    CommandResult backup =
        run_server_command("backup --database sqlite:" + database_path() + " --data-dir " +
                           server_.config().data_dir.string() + " --to " + backup_file.string());
    ASSERT_EQ(backup.status, 0) << backup.output;
    EXPECT_NE(backup.output.find("tolvani-backup.db"), std::string::npos) << backup.output;
    // Compares the sum and not each counter, since chatters end once their channels are full while
    // movers continue until stopped. Without writes during the copy the test would only show that
    // an idle database can be copied.
    EXPECT_GT(acknowledged.move_count + acknowledged.message_count, moves_before + messages_before)
        << "writes went on while the backup ran";
    // After the joins no other thread touches the acknowledgements, so the maps are read below
    // without the mutex.
    stop = true;
    for (std::thread& thread : load) {
        thread.join();
    }
    EXPECT_EQ(sqlite_integrity(backup_file), "ok");
    // Only the owner may read or write the copy, since it holds the same accounts and chats as the
    // database.
    EXPECT_EQ(fs::status(backup_file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A new data folder: the backup as its database, and the signing secret kept beside it.
    fs::path restored = folder_.path() / "restored";
    fs::create_directories(restored);
    fs::copy_file(backup_file, restored / "tolvani.db");
    // The users' tokens were signed with this secret. With a new one, the restored node would
    // refuse the old tokens used in the checks below.
    fs::copy_file(server_.config().token_secret_path(), restored / "token_secret");
    server_.stop();
    // Starts the second node on the restored folder. Both settings are needed: the data folder
    // leads it to the copied secret, the database URL to the copied file.
    TestServer node(Backend::kSqlite, [&](Config& config) {
        config.data_dir = restored;
        config.database = "sqlite:" + (restored / "tolvani.db").string();
    });

    int checked_moves = 0;
    for (const auto& [match_id, acks] : acknowledged.moves) {
        // Finds the highest move count acknowledged before the backup began. With counts 1, 2 and
        // 3, of which the third came after the start, the result is 2.
        long long stored_before = 0;
        for (const auto& [at, move_count] : acks) {
            stored_before = at < began ? std::max(stored_before, move_count) : stored_before;
        }
        // Zero means that all of this match's acknowledgements came after the start, so the copy
        // may rightly lack the match.
        if (stored_before == 0) {
            continue;
        }
        // Asks the new node as the user who played the match, with the token the old server
        // issued. The lookup finds an entry because each recorded move fills both maps.
        RpcResult match = MatchClient(node, acknowledged.players[match_id]->user()).get(match_id);
        ASSERT_TRUE(match.ok()) << match_id << ": " << match.message;
        // At least and not exactly, since moves made while the backup ran may be in the copy too.
        EXPECT_GE(match.data.at("moveCount").to_number<long long>(), stored_before) << match_id;
        ++checked_moves;
    }
    int checked_messages = 0;
    for (const Chatter& chatter : chatters) {
        for (const std::string& channel_id : chatter.channel_ids) {
            // One request with the limit of 100 covers a whole channel, since the chatters never
            // write more than that to one.
            HttpAnswer history =
                node.http().get("/v1/chats/" + channel_id + "/messages?limit=100", chatter.user.token);
            ASSERT_EQ(history.status, 200u) << history.body;
            std::set<std::string> texts;
            for (const bj::value& message : history.json.at("messages").as_array()) {
                // The content is itself JSON stored as a string, so it is parsed a second time to
                // get at the text.
                texts.insert(text(bj::parse(message.at("content").as_string()).at("text")));
            }
            for (const auto& [at, sent] : acknowledged.messages[channel_id]) {
                if (at < began) {
                    EXPECT_TRUE(texts.count(sent)) << channel_id << ": " << sent;
                    ++checked_messages;
                }
            }
        }
    }
    EXPECT_GE(checked_messages, messages_before);
    // Matches without an early acknowledgement are skipped above; this makes sure the loop has not
    // skipped them all and passed without checking anything.
    EXPECT_GT(checked_moves, 0);
}

// Each case runs the command and expects an exit status and a fragment of its output. The folder
// is examined once, after all cases, so a file left behind by any of them is noticed.
TEST_F(Backup, RefusesWhatItCannotDoAndLeavesNoPartialFile) {
    fs::path target = folder_.path() / "copy.db";
    struct Case {
        std::string arguments;
        int status;
        std::string says;
    };
    // Status 2 goes with arguments the command does not accept, 1 with a backup that fails, 0 with
    // the help text. The files ending in -wal and -shm belong to a live SQLite database in
    // write-ahead mode, so overwriting them would damage it just like overwriting the database
    // file.
    const std::vector<Case> cases = {
        {"--database sqlite:" + database_path(), 2, "--to"},
        {"--database postgresql://tolvani@127.0.0.1:1/tolvani --to " + target.string(), 2,
         "pg_dump and restore it with pg_restore (see man tolvani-server"},
        // Its own option, then the server's that choose the database.
        {"--help", 0, "--to arg"},
        {"--help", 0, "choose the database:\n\ntolvani-server options:\n  --help"},
        {"--data-dir " + (folder_.path() / "empty").string() + " --to " + target.string(), 1, "no database"},
        {"--database sqlite:" + database_path() + " --to " +
             (folder_.path() / "missing" / "copy.db").string(),
         1, "cannot"},
        {"--database sqlite:" + database_path() + " --to " + database_path(), 1, "database itself"},
        {"--database sqlite:" + database_path() + " --to " + database_path() + "-wal", 1, "database itself"},
        {"--database sqlite:" + database_path() + " --to " + database_path() + "-shm", 1, "database itself"},
        {"--database sqlite:" + database_path() + " --to " + folder_.path().string(), 1, "folder"},
    };
    for (const Case& c : cases) {
        CommandResult result = run_server_command("backup " + c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << c.arguments << "\n" << result.output;
    }
    EXPECT_FALSE(fs::exists(target));
    // Counts hidden files too, so a partial copy with a leading dot would also be found.
    EXPECT_TRUE(fs::is_empty(folder_.path())) << "no partial copy is left behind";
    // SQLite by default creates a database file when it opens a path that has none, so a refusal
    // has to come before such an open.
    EXPECT_FALSE(fs::exists(folder_.path() / "empty" / "tolvani.db")) << "a mistyped path makes no database";
}

// The backup folder may be writable by others: what they plant beside the target beforehand (a link to
// another file, a file of theirs they keep open) is neither written through nor becomes the backup.
TEST_F(Backup, NeitherWritesThroughNorAdoptsAFilePlantedBesideTheTarget) {
    fs::path victim = folder_.path() / "victim.txt";
    std::ofstream(victim) << "unberuehrt";
    // The names a backup by this process would once have used for its partial copies.
    auto old_partial_name = [](const fs::path& target) {
        return target.parent_path() /
               ("." + target.filename().string() + ".partial-" + std::to_string(::getpid()));
    };
    fs::path linked_target = folder_.path() / "linked.db";
    // Opening this name for writing would follow the link and overwrite the victim's text.
    fs::create_symlink(victim, old_partial_name(linked_target));
    fs::path adopted_target = folder_.path() / "adopted.db";
    fs::path planted = old_partial_name(adopted_target);
    std::ofstream(planted) << "";
    fs::permissions(planted, fs::perms::all);
    fs::path kept_by_planter = folder_.path() / "kept-by-planter";
    // A second name for the same file. If the backup were written into the planted file and
    // renamed to the target, this name would still lead to its contents.
    fs::create_hard_link(planted, kept_by_planter);

    for (const fs::path& target : {linked_target, adopted_target}) {
        // Called directly instead of through the command, because the planted names contain the id
        // of this process.
        ASSERT_NO_THROW(backup_sqlite(database_path(), target)) << target;
        // Looks at the entry itself without following links, so a target that had become a
        // symbolic link would fail here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << target;
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(sqlite_integrity(target), "ok");
    }
    std::ifstream victim_file(victim);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(victim_file), {}) == "unberuehrt")
        << "the file a planted link points to is left as it was";
    // Compares the files themselves and not their paths: the two would be equivalent if the
    // planted file had been renamed into place.
    EXPECT_FALSE(fs::equivalent(adopted_target, kept_by_planter)) << "the planter cannot read the backup";
}

// PostgreSQL is backed up with its own tools, as docs/operations.md shows.
TEST(PostgresBackup, ADumpRestoredIntoAnEmptyDatabaseServesANewNode) {
    if (!TestDatabase::available(Backend::kPostgres)) {
        GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
    }
    TestServer original(Backend::kPostgres);
    TestUser anna = original.sign_up();
    TestUser ben = original.sign_up();
    befriend(original.server(), anna.id, ben.id);
    MatchClient player(original, anna);
    RpcResult created = player.create({});
    ASSERT_TRUE(created.ok()) << created.message;
    // The only move made, which is why the restored match must have a move count of exactly 1.
    ASSERT_TRUE(player.roll(created.data).ok());
    std::string channel_id = write_chat(original.server(), anna.id, ben.id, "Hallo");

    TempFolder folder;
    fs::path dump = folder.path() / "tolvani.dump";
    // The umask makes the dump readable by its owner alone from the moment it is created, with no
    // later change of permissions. The custom format is one pg_restore can read, and the contents
    // of unlogged tables are left out.
    CommandResult dumped =
        run_command("umask 077; pg_dump --format=custom --no-unlogged-table-data --file=" + dump.string() +
                    " " + original.database().url());
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    EXPECT_EQ(fs::status(dump).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "the dump holds every account and chat";
    TestDatabase restored(Backend::kPostgres, folder.path());
    // With --no-owner the restored objects belong to the connecting role, so the role that owned
    // the original need not exist.
    CommandResult loaded =
        run_command("pg_restore --no-owner --dbname=" + restored.url() + " " + dump.string());
    ASSERT_EQ(loaded.status, 0) << loaded.output;

    TestServer node(Backend::kPostgres, [&](Config& config) {
        config.database = restored.url();
        // Points at the original's secret file, so that the tokens Anna and Ben got there are
        // accepted by the new node.
        config.token_secret_file = original.config().token_secret_path();
    });
    RpcResult match = MatchClient(node, anna).get(match_id_of(created.data));
    ASSERT_TRUE(match.ok()) << match.message;
    EXPECT_EQ(match.data.at("moveCount"), 1);
    HttpAnswer history = node.http().get("/v1/chats/" + channel_id + "/messages", ben.token);
    ASSERT_EQ(history.status, 200u) << history.body;
    ASSERT_EQ(history.json.at("messages").as_array().size(), 1u);
}

}  // namespace
}  // namespace tolvani::testing
