/*
 * Builds the public JSON of a user; the caller supplies online, which is not read from the row.
 */
#include "social/user_json.h"

namespace tolvani {

boost::json::object user_json(const UserRow& user, bool online) {
    return {{"id", user.id},
            {"username", user.username},
            {"display_name", user.display_name},
            {"avatar_url", user.avatar_url},
            {"online", online}};
}

}  // namespace tolvani
