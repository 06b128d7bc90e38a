// How many chat-sized deliveries one PostgreSQL carries between nodes by LISTEN/NOTIFY: publishers
// (the nodes' sending connections) notify as fast as they can, listeners (one per node) count what
// arrives. Each NOTIFY carries `per-notify` messages of a chat delivery's size, one per line, as the
// server's bus gathers them; its transaction commits without waiting for the disk, as the server's does
// (`durable` waits). With `logged`, the same statement also writes the payload to a numbered log and the
// NOTIFY carries the number, as the server's bus does so that nodes can catch up after a reconnect.
//   bench_bus [listeners (2)] [publishers (4)] [per-notify (1)] [seconds (5)] [durable (0)] [logged (0)]
// Needs TOLVANI_BENCH_DATABASE (a PostgreSQL URL).
#include <libpq-fe.h>
#include <sys/select.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// A chat message's delivery as the bus carries it, about 450 bytes.
constexpr std::size_t kMessageBytes = 450;

Connection connect(const char* url) {
    Connection connection(PQconnectdb(url), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        throw std::runtime_error(PQerrorMessage(connection.get()));
    }
    return connection;
}

void execute(PGconn* connection, const std::string& sql) {
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection, sql.c_str()), &PQclear);
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw std::runtime_error(PQerrorMessage(connection));
    }
}

std::string payload(int publisher, long long first, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = "{\"users\":[\"" + std::to_string(publisher) +
                           "\"],\"n\":" + std::to_string(first + i) + ",\"envelope\":\"";
        line.append(kMessageBytes - line.size() - 2, 'x');
        line += "\"}";
        text += (i ? "\n" : "") + line;
    }
    return text;
}

struct Totals {
    std::atomic<long long> notifies{0};
    std::atomic<long long> published{0};
    std::atomic<bool> stop{false};
};

// The server's delivery log (its migration), made afresh.
void create_log(const char* url) {
    Connection connection = connect(url);
    execute(connection.get(),
            "SET client_min_messages TO warning; DROP TABLE IF EXISTS bench_bus_log; "
            "DROP SEQUENCE IF EXISTS bench_bus_log_seq; "
            "CREATE SEQUENCE bench_bus_log_seq; CREATE UNLOGGED TABLE bench_bus_log (seq BIGINT PRIMARY KEY "
            "DEFAULT nextval('bench_bus_log_seq'), payload TEXT NOT NULL, created_at TIMESTAMPTZ NOT NULL "
            "DEFAULT now())");
}

// The payload is generated here, not user input; it holds no quote.
std::string notify_statement(const std::string& text, bool logged) {
    if (!logged) {
        return "SELECT pg_notify('bench_bus', '" + text + "')";
    }
    return "WITH logged AS (INSERT INTO bench_bus_log (payload) VALUES ('" + text +
           "') RETURNING seq, payload) SELECT pg_notify('bench_bus', seq || chr(10) || payload) FROM logged";
}

void publish(const char* url, int publisher, int per_notify, bool durable, bool logged, Totals& totals) {
    Connection connection = connect(url);
    std::string prefix = durable ? "BEGIN; " : "BEGIN; SET LOCAL synchronous_commit TO OFF; ";
    for (long long sent = 0; !totals.stop; sent += per_notify) {
        execute(connection.get(),
                prefix + notify_statement(payload(publisher, sent, per_notify), logged) + "; COMMIT");
        ++totals.notifies;
        totals.published += per_notify;
    }
}

// Counts the messages that reach one listener until `quiet` passes without any.
long long listen(const char* url, bool logged, std::atomic<bool>& ready) {
    Connection connection = connect(url);
    execute(connection.get(), "LISTEN bench_bus");
    ready = true;
    long long received = 0;
    int socket = PQsocket(connection.get());
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        timeval quiet{1, 0};
        if (select(socket + 1, &readable, nullptr, nullptr, &quiet) <= 0) {
            return received;
        }
        PQconsumeInput(connection.get());
        while (PGnotify* notification = PQnotifies(connection.get())) {
            // Messages are lines; a logged NOTIFY's first line is its number.
            received += !logged;
            for (const char* c = notification->extra; *c; ++c) {
                received += *c == '\n';
            }
            PQfreemem(notification);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* url = std::getenv("TOLVANI_BENCH_DATABASE");
    if (!url) {
        std::fprintf(stderr, "set TOLVANI_BENCH_DATABASE to a PostgreSQL URL\n");
        return 2;
    }
    int listeners = argc > 1 ? std::stoi(argv[1]) : 2;
    int publishers = argc > 2 ? std::stoi(argv[2]) : 4;
    int per_notify = argc > 3 ? std::stoi(argv[3]) : 1;
    int seconds = argc > 4 ? std::stoi(argv[4]) : 5;
    bool durable = argc > 5 && std::stoi(argv[5]) != 0;
    bool logged = argc > 6 && std::stoi(argv[6]) != 0;
    if (logged) {
        create_log(url);
    }

    Totals totals;
    std::vector<long long> received(listeners);
    std::vector<std::atomic<bool>> ready(listeners);
    std::vector<std::thread> threads;
    for (int i = 0; i < listeners; ++i) {
        threads.emplace_back([&, i] { received[i] = listen(url, logged, ready[i]); });
    }
    for (auto& flag : ready) {
        while (!flag) {
            std::this_thread::yield();
        }
    }
    auto start = Clock::now();
    std::vector<std::thread> senders;
    for (int i = 0; i < publishers; ++i) {
        senders.emplace_back([&, i] { publish(url, i, per_notify, durable, logged, totals); });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    totals.stop = true;
    for (auto& sender : senders) {
        sender.join();
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& thread : threads) {
        thread.join();
    }
    long long least = *std::min_element(received.begin(), received.end());
    std::printf(
        "%d publishers, %d listeners, %d messages of %zu bytes per NOTIFY, %s commits%s: %.0f NOTIFYs/s, "
        "%.0f messages/s published; the slowest listener got %lld of %lld (%.0f/s; all listeners together "
        "%.0f deliveries/s)\n",
        publishers, listeners, per_notify, kMessageBytes, durable ? "durable" : "asynchronous",
        logged ? ", logged" : "", totals.notifies / elapsed, totals.published / elapsed, least,
        totals.published.load(), least / elapsed, least * listeners / elapsed);
    return least == totals.published ? 0 : 1;
}
