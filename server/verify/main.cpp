// tolvani-verify: recomputes every roll of a finished dice match from its revealed seed.
//
//   tolvani-verify HISTORY.json
//   TOLVANI_ACCESS_TOKEN=… tolvani-verify --server http://host:port --match MATCH_ID
//
// The access token comes from the environment, so that it shows in no process list. Exit status 0
// only when the seed (Schlüssel) matches the commitment (Zusage) and every roll matches; 1 when something
// does not or cannot be checked; 2 on a usage or input error.

#include <boost/json.hpp>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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

std::string history_text(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1) {
        return file_text(arguments[0]);
    }
    if (arguments.size() == 4 && arguments[0] == "--server" && arguments[2] == "--match") {
        const char* token = std::getenv("TOLVANI_ACCESS_TOKEN");
        if (token == nullptr || *token == '\0') {
            throw std::runtime_error("TOLVANI_ACCESS_TOKEN ist nicht gesetzt.");
        }
        return tolvani::verify::fetch_history(arguments[1], token, arguments[3]);
    }
    throw std::invalid_argument(
        "Aufruf: tolvani-verify VERLAUF.json\n"
        "        TOLVANI_ACCESS_TOKEN=… tolvani-verify --server http://host:port --match PARTIE");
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
        boost::system::error_code error;
        boost::json::value json = boost::json::parse(history_text(arguments), error);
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
