#include "write_ceiling.h"

#include <chrono>
#include <future>
#include <vector>

#include "store/database.h"

namespace tolvani::bench {

double write_ceiling(const std::string& url, unsigned writers, long long transactions) {
    Database database(url, writers);
    auto prepare = [&](soci::session& session) {
        session << "CREATE TABLE IF NOT EXISTS bench_ceiling (id INTEGER PRIMARY KEY, n BIGINT NOT NULL)";
        session << "DELETE FROM bench_ceiling";
        for (int id = 0; id < static_cast<int>(writers); ++id) {
            session << "INSERT INTO bench_ceiling (id, n) VALUES (:id, 0)", soci::use(id);
        }
    };
    database.with_transaction(prepare);

    auto start = std::chrono::steady_clock::now();
    std::vector<std::future<void>> running;
    for (int id = 0; id < static_cast<int>(writers); ++id) {
        running.push_back(std::async(std::launch::async, [&, id] {
            auto write = [id](soci::session& session) {
                session << "UPDATE bench_ceiling SET n = n + 1 WHERE id = :id", soci::use(id);
            };
            for (long long i = 0; i < transactions / writers; ++i) {
                database.with_transaction(write);
            }
        }));
    }
    for (auto& writer : running) {
        writer.get();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto drop = [](soci::session& session) { session << "DROP TABLE bench_ceiling"; };
    database.with_session(drop);
    return static_cast<double>(transactions / writers * writers) / seconds;
}

}  // namespace tolvani::bench
