// tolvani-verify: recomputes every roll of a finished dice match from its revealed seed.
//
//   tolvani-verify HISTORY.json
//   TOLVANI_ACCESS_TOKEN=… tolvani-verify --server https://host:port --match MATCH_ID [--ca-file CA.pem]
//   tolvani-verify --version
//
// The file holds get_match_history's MatchHistory, or the HTTP answer {"payload": "<its JSON text>"}.
// The access token comes from the environment, so that it shows in no process list. Exit status 0
// only when the seed (Schlüssel) matches the commitment (Zusage) and every roll matches; 1 when something
// does not or cannot be checked; 2 on a usage or input error, a missing token, a server out of reach
// or one that refuses (an unknown match, or one the token's user does not play in).

#include <boost/json.hpp>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/version.h"
#include "fairness/history_check.h"
#include "verify/history_fetch.h"
#include "verify/history_json.h"

namespace {

namespace fairness = tolvani::fairness;

constexpr int kAllMatch = 0;
constexpr int kNotVerified = 1;
constexpr int kUsage = 2;

std::string faces_text(const std::vector<int>& faces) {
    std::string text;
    for (int face : faces) {
        text += (text.empty() ? "" : " ") + std::to_string(face);
    }
    return text;
}

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("Die Datei " + path + " lässt sich nicht lesen.");
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::invalid_argument usage() {
    return std::invalid_argument(
        "Aufruf: tolvani-verify VERLAUF.json\n"
        "        TOLVANI_ACCESS_TOKEN=… tolvani-verify --server https://host:port --match PARTIE "
        "[--ca-file CA.pem]\n"
        "        tolvani-verify --version");
}

// Either one file, or the server, the match and optionally the authority to trust, in any order.
struct Source {
    std::string file;
    std::string server;
    std::string match_id;
    std::string ca_file;
};

std::string& field_of(Source& source, const std::string& option) {
    if (option == "--server") {
        return source.server;
    }
    if (option == "--match") {
        return source.match_id;
    }
    if (option == "--ca-file") {
        return source.ca_file;
    }
    throw usage();
}

Source source_of(const std::vector<std::string>& arguments) {
    Source source;
    if (arguments.size() == 1 && !arguments[0].starts_with("--")) {
        source.file = arguments[0];
        return source;
    }
    if (arguments.size() % 2 != 0) {
        throw usage();
    }
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        field_of(source, arguments[i]) = arguments[i + 1];
    }
    if (source.server.empty() || source.match_id.empty()) {
        throw usage();
    }
    return source;
}

std::string history_text(const Source& source) {
    if (!source.file.empty()) {
        return file_text(source.file);
    }
    const char* token = std::getenv("TOLVANI_ACCESS_TOKEN");
    if (token == nullptr || *token == '\0') {
        throw std::runtime_error("TOLVANI_ACCESS_TOKEN ist nicht gesetzt.");
    }
    return tolvani::verify::fetch_history(source.server, token, source.match_id, source.ca_file);
}

void print_rolls(const fairness::History& history, const fairness::Verdict& verdict) {
    for (std::size_t turn = 0, index = 0; turn < history.turns.size(); ++turn) {
        for (const fairness::RollEntry& roll : history.turns[turn].rolls) {
            const fairness::RollVerdict& result = verdict.rolls[index++];
            std::cout << "Wurf " << result.number << " (Zug " << result.turn
                      << "): " << faces_text(roll.dice);
            if (result.matches) {
                std::cout << " – stimmt\n";
            } else {
                std::cout << " – stimmt NICHT, erwartet " << faces_text(result.expected) << "\n";
            }
        }
    }
}

int report(const fairness::History& history) {
    fairness::Verdict verdict = fairness::check(history);
    std::cout << "Partie " << history.match_id << "\n";
    switch (verdict.seed) {
        case fairness::Verdict::Seed::kNoCommitment:
            std::cout << "Diese Partie stammt aus der Zeit vor den Zusagen: sie lässt sich nicht prüfen.\n";
            return kNotVerified;
        case fairness::Verdict::Seed::kNoMatchId:
            std::cout << "Der Verlauf nennt keine Partie (matchId fehlt): seine Würfe lassen sich nicht "
                         "prüfen.\n";
            return kNotVerified;
        case fairness::Verdict::Seed::kNotRevealed:
            std::cout << "Zusage: " << history.commitment << "\n"
                      << "Die Partie läuft noch: der Schlüssel wird erst an ihrem Ende offengelegt.\n";
            return kNotVerified;
        case fairness::Verdict::Seed::kMismatch:
            std::cout << "Zusage: " << history.commitment << "\n"
                      << "Schlüssel " << history.seed << " passt NICHT zur Zusage.\n";
            return kNotVerified;
        case fairness::Verdict::Seed::kMatches:
            break;
    }
    std::cout << "Zusage: " << history.commitment << "\n"
              << "Schlüssel " << history.seed << " passt zur Zusage.\n";
    print_rolls(history, verdict);
    if (std::optional<fairness::RollVerdict> wrong = verdict.first_mismatch()) {
        std::cout << "Wurf " << wrong->number << " stimmt nicht.\n";
        return kNotVerified;
    }
    std::cout << "Alle " << verdict.rolls.size() << " Würfe stimmen.\n";
    return kAllMatch;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        if (arguments == std::vector<std::string>{"--version"}) {
            std::cout << tolvani::version_line("tolvani-verify") << "\n";
            return kAllMatch;
        }
        boost::system::error_code error;
        boost::json::value json = boost::json::parse(history_text(source_of(arguments)), error);
        if (error) {
            std::cerr << "Der Verlauf ist kein JSON.\n";
            return kUsage;
        }
        return report(tolvani::verify::history_from_json(json));
    } catch (const std::invalid_argument& usage) {
        std::cerr << usage.what() << "\n";
        return kUsage;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << "\n";
        return kUsage;
    }
}
