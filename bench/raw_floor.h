// The raw floor of the main job: one tight program that does the main job's
// work straight on a data root's store, with no record manager, no host
// calls and no programs in between.  bench_interest measures the main job
// against it.
//
// Per account of the institution, in key order, in batches of 500 accounts
// per transaction (the main job's):
//   * the product and its class, read once per product;
//   * a savings account (routines OAHOR140 and OAHOR141): its own rate
//     records, else the product's (read once per product and batch: inside
//     the transaction they cannot change), into the day-rate table; its
//     movements from the period start on; the day-by-day accrual on the
//     running balance with the tier of each day (the interest routines' own
//     day-rate table, tier choice, period and day-base rules and fixed-point
//     arithmetic);
//   * a fixed-term account (OAHOR209): its term snapshot read, rewritten with
//     the rate and the stamp of the write, and read back; its rate product
//     read once per product; each of its
//     schedule rows read, its interest by the closed formula (the routine's
//     own factor and rounding), and rewritten with the interest and the
//     stamp;
//   * one run-log record inserted for the routine's call.
// The store's settings are the record manager's: memory mapping, a 256 MiB
// page cache, statement journals in memory, durable commits.
#pragma once

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/dates.h"
#include "layouts/decimal.h"
#include "layouts/fixed.h"
#include "layouts/movement_record.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/run_record.h"
#include "layouts/schedule_record.h"
#include "layouts/system_records.h"
#include "layouts/term_record.h"
#include "platform/host/clock.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "procedures/interest_call.h"
#include "procedures/term_rates.h"
#include "programa/interest/OAHOR209.h"
#include "programa/interest/accrual_walk.h"
#include "programa/interest/day_rate_table.h"

namespace vq::bench {

struct FloorTotals {
    long accounts = 0;
    long savings = 0;
    long fixed_term = 0;
    long rows_rewritten = 0;
    Decimal savings_interest{0, 2};
    Decimal fixed_term_interest{0, 2};
};

namespace floor_detail {

[[noreturn]] inline void die(sqlite3* db, const std::string& what) {
    std::fprintf(stderr, "raw floor: %s: %s\n", what.c_str(), db ? sqlite3_errmsg(db) : "");
    std::abort();
}

// One prepared statement, stepped row by row.
struct Query {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    Query(sqlite3* d, const std::string& sql) : db(d) {
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            die(db, sql);
    }
    Query(const Query&) = delete;
    ~Query() { sqlite3_finalize(s); }
    Query& bind(int n, std::string_view bytes) {
        sqlite3_bind_blob(s, n, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& bind(int n, std::int64_t v) {
        sqlite3_bind_int64(s, n, v);
        return *this;
    }
    bool row() {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) die(db, "step");
        return false;
    }
    void done() { sqlite3_reset(s); }
    void run() {
        if (sqlite3_step(s) != SQLITE_DONE) die(db, "write");
        sqlite3_reset(s);
    }
    std::int64_t id(int col = 0) const { return sqlite3_column_int64(s, col); }
    const std::uint8_t* data(int col) const { return static_cast<const std::uint8_t*>(sqlite3_column_blob(s, col)); }
    std::size_t size(int col) const { return static_cast<std::size_t>(sqlite3_column_bytes(s, col)); }
};

inline std::string table_of(sqlite3* db, const std::string& identity) {
    Query q(db, "SELECT id FROM vq_files WHERE path = ?1");
    sqlite3_bind_text(q.s, 1, identity.c_str(), -1, SQLITE_TRANSIENT);
    if (!q.row()) die(db, "no file " + identity);
    return "f" + std::to_string(q.id());
}

template <std::size_t N>
void copy_row(const Query& q, int col, fld::Record<N>& r) {
    std::memcpy(r.bytes, q.data(col), std::min(N, q.size(col)));
}

// A copy of a data root's store opened for a raw program, with the record
// manager's durability and cache.
inline sqlite3* open_store(const std::filesystem::path& root) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((root / "vq-records.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        die(db, "open");
    for (const char* pragma : {"PRAGMA synchronous=FULL", "PRAGMA mmap_size=268435456", "PRAGMA temp_store=MEMORY",
                               "PRAGMA cache_size=-65536"})
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    return db;
}

// The records of a record-manager file of the data root (its logical name).
inline long count_records(const std::filesystem::path& root, const std::string& logical) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((root / "vq-records.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    long n = 0;
    {
        Query q(db, "SELECT count(*) FROM " + table_of(db, "VARQ\\DATOS\\" + logical + ".DAT"));
        if (q.row()) n = static_cast<long>(q.id());
    }
    sqlite3_close(db);
    return n;
}

// The pending row and the movement a raw program writes for one posting of
// `amount` under `code` on the account `key` on `date`.
inline pending::Record raw_pending_row(std::string_view key, std::string_view code, const Decimal& amount) {
    pending::Record p;
    p.fill(' ');
    pending::account_key.set(p, key);
    pending::row_type.set(p, code);
    pending::amount.set(p, amount);
    return p;
}
inline movement::Record raw_movement(std::string_view key, std::string_view code, const Decimal& amount,
                                     std::string_view date) {
    movement::Record m;
    m.fill(' ');
    movement::account_key.set(m, key);
    movement::movement_date.set(m, Decimal::parse(date));
    movement::movement_time.set(m, std::int64_t{12000000});
    movement::movement_code.set(m, code);
    movement::amount.set(m, amount);
    movement::value_date.set(m, Decimal::parse(date));
    return m;
}

// One record-manager file of the store: its table and the values of its keys.
struct Table {
    std::string name;
    rm::FileDefinition layout;
    Table(sqlite3* db, std::string_view logical) {
        name = table_of(db, "VARQ\\DATOS\\" + std::string(logical) + ".DAT");
        layout = savings::find_file(logical)->layout();
    }
    std::string insert_sql() const {
        std::string cols = "data", vals = "?1";
        for (std::size_t k = 0; k < layout.keys.size(); ++k) {
            cols += ", k" + std::to_string(k);
            vals += ", ?" + std::to_string(k + 2);
        }
        return "INSERT INTO " + name + "(" + cols + ") VALUES (" + vals + ")";
    }
    void insert(Query& q, std::string_view record) const {
        q.bind(1, record);
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
        for (std::size_t k = 0; k < layout.keys.size(); ++k) q.bind(static_cast<int>(k) + 2, layout.keys[k].value(bytes));
        q.run();
    }
};

}  // namespace floor_detail

inline FloorTotals raw_floor(const std::filesystem::path& root, const std::string& institution,
                             const std::string& process_date) {
    using namespace floor_detail;
    using namespace interest;
    FloorTotals t;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((root / "vq-records.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        die(db, "open");
    for (const char* pragma : {"PRAGMA synchronous=FULL", "PRAGMA mmap_size=2147418112", "PRAGMA temp_store=MEMORY",
                               "PRAGMA cache_size=-262144"})
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    const auto T = [&](const char* name) { return table_of(db, std::string("VARQ\\DATOS\\") + name + ".DAT"); };
    const std::string accounts_t = T("OAHOA02"), products_t = T("OAHOA01"), classes_t = T("OAHOA50"),
                      rates_t = T("OAHOA03"), moves_t = T("OAHOA04"), rows_t = T("OAHOA87"),
                      snapshots_t = T("OAHOA90A"), log_t = table_of(db, "VARQ\\SISTEMAS\\SMENA04.DAT");
    {
        Query begin(db, "BEGIN IMMEDIATE");
        begin.run();
        Query walk(db, "SELECT data FROM " + accounts_t + " WHERE k0 >= ?1 ORDER BY k0, id");
        Query product_of(db, "SELECT data FROM " + products_t + " WHERE k0 = ?1");
        Query class_of(db, "SELECT data FROM " + classes_t + " WHERE k0 = ?1");
        Query own_rates(db, "SELECT data FROM " + rates_t + " WHERE k0 >= ?1 ORDER BY k0, id");
        Query product_rates(db, "SELECT data FROM " + rates_t + " WHERE k1 >= ?1 ORDER BY k1, id");
        Query moves(db, "SELECT data FROM " + moves_t + " WHERE k3 >= ?1 ORDER BY k3, id");
        Query rows(db, "SELECT id, data FROM " + rows_t + " WHERE k0 >= ?1 ORDER BY k0, id");
        Query rewrite_row(db, "UPDATE " + rows_t + " SET data = ?1 WHERE id = ?2");
        Query snapshot(db, "SELECT id, data FROM " + snapshots_t + " WHERE k0 = ?1");
        Query rewrite_snapshot(db, "UPDATE " + snapshots_t + " SET data = ?1 WHERE id = ?2");
        Query log(db, "INSERT INTO " + log_t + "(data, k0) VALUES (?1, ?2)");
        Query last_entry(db, "SELECT data FROM " + log_t + " ORDER BY k0 DESC LIMIT 1");
        Query commit(db, "COMMIT");

        std::int64_t entry = 0;
        if (last_entry.row()) entry = std::atoll(std::string(reinterpret_cast<const char*>(last_entry.data(0)), 9).c_str());
        last_entry.done();

        const std::string month_start = process_date.substr(0, 6) + "00";
        const std::string month_end = process_date.substr(0, 6) + "31";
        const auto end_day = process_day(process_date);
        std::string held_product;
        product::Record prod;
        product_class::Record cls;
        std::map<std::string, DayRateTable> product_tables;  // by product, within the batch
        std::map<std::string, product::Record> rate_products;
        run::Record run_record;
        run_record.fill(' ');
        std::memcpy(run_record.bytes, "Oahor140", 8);

        walk.bind(1, institution + std::string(account::kKeySize - institution.size(), ' '));
        account::Record a;
        while (walk.row()) {
            copy_row(walk, 0, a);
            if (!account::institution.equals(a, institution)) break;
            const std::string key(account::key.get(a));
            const std::string product_key = std::string(account::institution.get(a)) +
                                            std::string(account::product.get(a)) +
                                            std::string(account::currency.get(a));
            if (product_key != held_product) {
                held_product = product_key;
                product_of.bind(1, product_key);
                if (product_of.row()) copy_row(product_of, 0, prod);
                product_of.done();
                class_of.bind(1, product_key.substr(0, 7));
                if (class_of.row()) copy_row(class_of, 0, cls);
                class_of.done();
            }
            const std::string_view routine = choose_routine(prod, cls);
            ++t.accounts;
            const bool operated = account::last_operation_date.text(a) != "00000000";
            if (routine == kFixedTerm) {
                ++t.fixed_term;
                // The term snapshot: read, rewritten where it stands, read back.
                term::Record snap;
                term::set_key_from_account(snap, key);
                term::date.set(snap, account::accrual_start_date.get(a));
                const std::string snap_key(reinterpret_cast<const char*>(snap.bytes), 29);
                snapshot.bind(1, snap_key);
                if (snapshot.row()) {
                    const std::int64_t id = snapshot.id();
                    copy_row(snapshot, 1, snap);
                    snapshot.done();
                    // Rewritten as the job does: the rate and the stamp of
                    // the write, whose time changes from run to run (a
                    // record written back unchanged would write no page).
                    term::rate.set(snap, account::account_rate.get(a));
                    term::written_marker.set(snap, "1");
                    term::write_time.set(snap, Decimal::parse(host::now().time));
                    term::write_date.set(snap, Decimal::parse(process_date));
                    rewrite_snapshot.bind(1, std::string_view(reinterpret_cast<const char*>(snap.bytes), term::kSize))
                        .bind(2, id)
                        .run();
                    snapshot.bind(1, snap_key);
                    if (snapshot.row()) copy_row(snapshot, 1, snap);
                }
                snapshot.done();
                const std::string rate_product_key = product_key.substr(0, 4) +
                                                     std::string(product_class::rate_product.get(cls)) +
                                                     product_key.substr(7, 3);
                if (!rate_products.count(rate_product_key)) {
                    product_of.bind(1, rate_product_key);
                    product::Record rp;
                    if (product_of.row()) copy_row(product_of, 0, rp);
                    product_of.done();
                    rate_products.emplace(rate_product_key, rp);
                }
                // The rows: the closed formula to the due date or the
                // process date, each rewritten with its interest and stamp.
                const double r = fixed_term::rate_fraction(term::rate_work_of(account::account_rate.get(a)));
                int day_base = 365;
                if (account::accrual_start_date.text(a) > product::day_base_date.text(prod))
                    day_base = static_cast<int>(product::day_base.num(prod));
                const Decimal capital = account::balance.get(a);
                const std::int64_t p = std::atoll(process_date.c_str());
                Amount accrued;
                rows.bind(1, key + "00000000");
                while (rows.row()) {
                    schedule::Record row;
                    copy_row(rows, 1, row);
                    if (!schedule::account_key.equals(row, key)) break;
                    const std::int64_t id = rows.id();
                    Amount interest;
                    if (schedule::is_pending(row)) {
                        const auto from = dates::from_yyyymmdd(schedule::period_start_date.num(row));
                        const auto to = dates::from_yyyymmdd(std::min(schedule::due_date.num(row), p));
                        if (from && to && dates::days_between(*from, *to) > 0)
                            interest = fixed_term::capital_times(
                                capital, fixed_term::closed_factor(r, day_base, dates::days_between(*from, *to)),
                                fixed_term::Variant::kInterest);
                        accrued = accrued + interest;
                        schedule::period_interest.set(row, interest);
                    }
                    schedule::stamp_marker.set(row, "1");
                    rewrite_row.bind(1, std::string_view(reinterpret_cast<const char*>(row.bytes), schedule::kSize))
                        .bind(2, id)
                        .run();
                    ++t.rows_rewritten;
                }
                rows.done();
                account::accrued_interest.set(a, accrued);
                t.fixed_term_interest += account::accrued_interest.get(a);
            } else if (operated) {
                ++t.savings;
                // The day-rate table: the account's own records, else the
                // product's (kept for the batch).
                DayRateTable table;
                fill_rows(table, product_tiers(prod), 1);
                const std::string owner = product_key + std::string(account::office.get(a)) +
                                          std::string(account::number.text(a)) +
                                          std::string(account::check_character.get(a));
                own_rates.bind(1, owner + "00000000");
                rate::Record rec;
                while (own_rates.row()) {
                    copy_row(own_rates, 0, rec);
                    if (!rate::owner_key.equals(rec, owner) || rate::date_from_text.get(rec) > std::string_view(process_date))
                        break;
                    apply_record(table, rec, month_start);
                    table.account_record_applied = true;
                }
                own_rates.done();
                if (!table.account_record_applied) {
                    auto held = product_tables.find(product_key);
                    if (held == product_tables.end()) {
                        DayRateTable pt;
                        fill_rows(pt, product_tiers(prod), 1);
                        product_rates.bind(1, product_key + "00000000");
                        while (product_rates.row()) {
                            copy_row(product_rates, 0, rec);
                            if (!rate::product_key.equals(rec, product_key) ||
                                rate::date_from_text.get(rec) > std::string_view(month_end))
                                break;
                            if (rate::account_number.equals(rec, rate::kProductLevelAccount))
                                apply_record(pt, rec, month_start);
                        }
                        product_rates.done();
                        held = product_tables.emplace(product_key, pt).first;
                    }
                    table = held->second;
                }
                // The accrual: day by day on the running balance, the
                // movements applied on their value dates.
                const TierRule rule = tier_rule_of(prod);
                const int day_base = day_base_of(prod, a);
                const char kind = static_cast<char>(product::calculation_kind.get(prod)[0]);
                const auto start = period_start(process_date, account::accrual_start_date.text(a), false);
                AccruedInterest accrued;
                if (start && end_day && !table.record_without_row) {
                    AccrualDay day = *start;
                    Fixed<17, 4> balance;
                    balance = account::period_opening_balance.get(a);
                    TierRate rate;
                    std::optional<TierRate> factor_rate;
                    double factor = 0;
                    auto accrue_until = [&](const AccrualDay& stop) {
                        while (day.number() < stop.number()) {
                            if (const auto chosen = choose_tier(table, rule, day.row(), balance)) rate = *chosen;
                            if (rate != factor_rate) {
                                constexpr Fixed<1, 0> kOne = Fixed<1, 0>::from_units(1);
                                factor = day_base <= 0 ? 0
                                         : kind == '1'
                                             ? (Fixed<7, 4>(rate).to_double() / 100) / (day_base / 12.0)
                                             : std::pow((kOne + rate.per_cent()).to_double(), 1.0 / day_base) - 1.0;
                                factor_rate = rate;
                            }
                            AccruedInterest day_interest;
                            if (balance.is_positive()) day_interest = balance * factor;
                            accrued = accrued + day_interest;
                            if (kind == '9') balance = balance + day_interest;
                            day.step();
                        }
                    };
                    std::string from = key + start->text() + std::string(13, '0');
                    moves.bind(1, from);
                    movement::Record mv;
                    std::int64_t last_date = start->number();
                    while (moves.row()) {
                        copy_row(moves, 0, mv);
                        if (!movement::account_key.equals(mv, key)) break;
                        bool numeric = true;
                        const std::int64_t date = movement::value_date.num(mv, &numeric);
                        if (!numeric || date < start->number() || date > end_day->number()) continue;
                        if (date != last_date) {
                            const auto d = dates::from_yyyymmdd(date);
                            if (!d) break;
                            accrue_until(AccrualDay{d->year, d->month, d->day});
                            last_date = date;
                        }
                        const Amount amount(movement::amount.get(mv));
                        balance = balance + (is_credit_code(movement::movement_code.get(mv)) ? amount : -amount);
                    }
                    moves.done();
                    accrue_until(*end_day);
                }
                constexpr Fixed<4, 4> kHalfCent = Fixed<4, 4>::from_units(50);
                account::accrued_interest.set(a, accrued + kHalfCent);
                if (account::interest_stop_flag.equals(a, "S")) account::accrued_interest.set(a, 0);
                t.savings_interest += account::accrued_interest.get(a);
            } else {
                ++t.savings;
            }
            // The routine's run-log record.
            char number[32];
            std::snprintf(number, sizeof number, "%09lld", static_cast<long long>(++entry));
            std::string logged = std::string(number, 9) +
                                 std::string(reinterpret_cast<const char*>(run_record.bytes), run::kSize);
            log.bind(1, logged).bind(2, std::string_view(number, 9)).run();
            if (t.accounts % 500 == 0) {
                commit.run();
                product_tables.clear();
                begin.run();
            }
        }
        walk.done();
        commit.run();
    }
    sqlite3_close(db);
    return t;
}

}  // namespace vq::bench
