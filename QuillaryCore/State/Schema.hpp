#pragma once

#include "Platform/SQLite/Connection.hpp"
#include "Platform/SQLite/Migrator.hpp"

// The layout of state.sqlite. The companion command-line tool reads and
// writes the same file, so names, types, defaults and column order are an
// interchange format: change none of them.
namespace quillary::Schema {

// The ten named migrations, v1_base to v10_instagram_account_meta, in order.
platform::sqlite::Migrator migrator();

// Brings any existing database up to the current layout by adding only what
// is missing (later columns of episodes and instagram_account_pool, every
// table after v1_base). Idempotent; run it inside a write transaction. It
// never creates the v1_base tables and records no migration names.
void ensureAdditiveTables(platform::sqlite::Connection& db);

}  // namespace quillary::Schema
