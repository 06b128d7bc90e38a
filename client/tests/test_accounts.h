#pragma once

#include <QString>

struct Session;

// Ways for tests to put a session in place, each as the app itself stores it.
namespace test_accounts {

constexpr const char* PASSWORD = "richtig-geheim";

// Registers a new account through a Backend on data_dir; its session stays stored there.
Session register_stored(const QString& server_cfg, const QString& data_dir, const QString& username = {});

// Stores an unsigned pair of tokens that expire the given seconds from now.
void store_crafted(const QString& data_dir, qint64 access_left_s, qint64 refresh_left_s);

// Copies the files of one data folder, the stored session with its key, into another.
void copy_data_dir(const QString& from, const QString& to);

// Signs the session stored in data_dir out at the server, from a copy, leaving data_dir as it was.
void revoke_stored(const QString& server_cfg, const QString& data_dir);

}  // namespace test_accounts
