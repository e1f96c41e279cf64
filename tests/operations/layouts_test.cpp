// The records of one operation: each field at the offset and width of its
// table, the amount-slot rule, the account's creation and shape rules, the
// account-file choice and the small rules the records carry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/currency_record.h"
#include "layouts/item_records.h"
#include "layouts/journal_record.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/operations_module_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/side_records.h"
#include "layouts/system_records.h"
#include "layouts/tax_records.h"

namespace vq {
namespace {

// One field under test: its offset and width as the layout header declares them, beside the same
// two figures written out by hand in the test. Keeping both sides lets expect_table report a
// declaration that has drifted from the record's table.
struct FieldCase {
    const char* name;
    std::size_t offset, width;            // as the field is declared
    std::size_t table_offset, table_width;  // as the record's table gives it
};
// The field's qualified name is turned into text by the macro, so a failure names it, and its
// declared offset and width are read from the same token. Only the last two arguments are typed by
// hand.
#define VQ_FIELD(f, off, w) FieldCase{#f, f.offset, f.width, off, w}

// Compares with EXPECT rather than ASSERT, so one run reports each wrong field of a record instead
// of stopping at the first. It looks only at the fields it is handed: bytes between two listed
// fields are neither required nor checked, which is why record sizes are asserted separately.
void expect_table(const char* record, const std::vector<FieldCase>& cases) {
    for (const auto& f : cases) {
        EXPECT_EQ(f.offset, f.table_offset) << record << " " << f.name;
        EXPECT_EQ(f.width, f.table_width) << record << " " << f.name;
    }
}

// Offsets count from zero, in hexadecimal for some records and in decimal for others, so take care
// when comparing two tables. Moving a field here means changing the literal and the declaration
// together, and often the size check after the table as well.
TEST(OperationLayouts, FieldsStandAtTheOffsetsOfTheirTables) {
    expect_table("OPERATION-REQUEST", {
        VQ_FIELD(request::institution_code, 0x00, 4), VQ_FIELD(request::start_date, 0x04, 8),
        VQ_FIELD(request::operation_time, 0x0c, 8), VQ_FIELD(request::operation_date, 0x14, 8),
        VQ_FIELD(request::operating_office, 0x1c, 3), VQ_FIELD(request::currency, 0x27, 3),
        VQ_FIELD(request::product, 0x2b, 3), VQ_FIELD(request::account_office, 0x43, 3),
        VQ_FIELD(request::account_number, 0x47, 7), VQ_FIELD(request::check_character, 0x4e, 1),
        VQ_FIELD(request::operation_number, 0x4f, 6), VQ_FIELD(request::kind_digit, 0x5e, 1),
        VQ_FIELD(request::operation_reference_2, 0x80, 3), VQ_FIELD(request::operation_reference_3, 0x83, 20),
        VQ_FIELD(request::operation_reference_4, 0x97, 10), VQ_FIELD(request::series_item_count, 0xa2, 3),
        VQ_FIELD(request::amount, 0xb4, 15), VQ_FIELD(request::detail_code, 0xe1, 2),
        VQ_FIELD(request::description, 0xe3, 15)});
    // The last listed field, the description, starts at 0xe3 (227) and is 15 wide, so it ends
    // exactly at 242. A shorter request could not hold it.
    EXPECT_EQ(request::kMinSize, 242u);
    // FieldCase carries no scale, so it is checked by itself: with the right position but another
    // scale, an amount would be read wrong by a power of ten.
    EXPECT_EQ(request::amount.scale, 2);

    // The key overlaps the three fields before it in the list: 4 bytes of institution, 4 of
    // definition code and 1 of variant make its 9. Moving one of those three changes the key too.
    expect_table("OPERATION-RECORD", {
        VQ_FIELD(operation::institution_code, 0x00, 4), VQ_FIELD(operation::definition_code, 0x04, 4),
        VQ_FIELD(operation::variant, 0x08, 1), VQ_FIELD(operation::key, 0x00, 9),
        VQ_FIELD(operation::description, 0x09, 25), VQ_FIELD(operation::group, 0x22, 3),
        VQ_FIELD(operation::code, 0x25, 2), VQ_FIELD(operation::debit_credit_indicator, 0x27, 1),
        VQ_FIELD(operation::voucher_flag, 0x28, 1), VQ_FIELD(operation::voucher_scheme, 0x29, 4),
        VQ_FIELD(operation::driver_flag_1, 0x31, 1), VQ_FIELD(operation::driver_flag_2, 0x32, 1),
        VQ_FIELD(operation::voucher_field_1, 0x3b, 1), VQ_FIELD(operation::voucher_field_2, 0x3c, 3),
        VQ_FIELD(operation::voucher_field_3, 0x3f, 3), VQ_FIELD(operation::kind_digit, 0x42, 1)});
    EXPECT_EQ(operation::kSize, 121u);

    // The amount slots are not in this table. They fill the two holes it leaves: 0x054 to 0x0d3
    // (16 slots of 8 bytes) and 0x174 to 0x1e3 (14 slots), so the neighbours reserved_6,
    // reserved_caller_1, cancellation_capital and origin_letter must stay where they are.
    expect_table("OPERATION-BLOCK", {
        VQ_FIELD(block::definition_code, 0x000, 4), VQ_FIELD(block::variant, 0x004, 1),
        VQ_FIELD(block::group, 0x005, 3), VQ_FIELD(block::operation_code, 0x008, 3),
        VQ_FIELD(block::operation_number, 0x00b, 6), VQ_FIELD(block::related_operation_number, 0x011, 6),
        VQ_FIELD(block::operating_office, 0x017, 3), VQ_FIELD(block::second_office_code, 0x01a, 3),
        VQ_FIELD(block::office_name, 0x01d, 25), VQ_FIELD(block::step_status, 0x036, 2),
        VQ_FIELD(block::institution_code, 0x038, 4), VQ_FIELD(block::reserved_date, 0x03c, 8),
        VQ_FIELD(block::reserved_2, 0x044, 2), VQ_FIELD(block::reserved_4a, 0x046, 4),
        VQ_FIELD(block::reserved_4b, 0x04a, 4), VQ_FIELD(block::reserved_6, 0x04e, 6),
        VQ_FIELD(block::reserved_caller_1, 0x0d4, 8), VQ_FIELD(block::kind_digit, 0x0dc, 1),
        VQ_FIELD(block::operation_date, 0x0dd, 8), VQ_FIELD(block::operation_time, 0x0e5, 8),
        VQ_FIELD(block::item_count, 0x0ed, 3), VQ_FIELD(block::reserved_text, 0x0f0, 35),
        VQ_FIELD(block::operation_reference_3, 0x113, 20), VQ_FIELD(block::item_number, 0x127, 10),
        VQ_FIELD(block::reserved_3, 0x131, 3), VQ_FIELD(block::reserved_date_2, 0x134, 8),
        VQ_FIELD(block::reserved_caller_2, 0x13c, 48), VQ_FIELD(block::cancellation_capital, 0x16c, 8),
        VQ_FIELD(block::origin_letter, 0x1e4, 1), VQ_FIELD(block::batch_marker, 0x1e5, 1)});
    // The batch marker at 0x1e5 is the last byte, and 0x1e5 + 1 is 486.
    EXPECT_EQ(block::kSize, 486u);

    expect_table("HOLD-PARAMETER-RECORD", {
        VQ_FIELD(hold_parameter::key, 0x00, 10), VQ_FIELD(hold_parameter::hold_days, 0x0a, 3),
        VQ_FIELD(hold_parameter::switch_flag, 0x0d, 1), VQ_FIELD(hold_parameter::reason_flag, 0x0e, 1),
        VQ_FIELD(hold_parameter::unit_close_flag, 0x0f, 1),
        VQ_FIELD(hold_parameter::switch_expiry_date, 0x12, 8)});
    // No listed field reaches the end of this record (the expiry date stops at byte 26), so only
    // this check pins its length.
    EXPECT_EQ(hold_parameter::kSize, 174u);

    // These fields follow one another without a gap, from the 21-byte account key to the stamp
    // date, 124 + 5 = 129. Widening one field therefore shifts each field after it and the record
    // size.
    expect_table("PENDING-OPERATION-RECORD", {
        VQ_FIELD(pending::account_key, 0, 21), VQ_FIELD(pending::entry_date, 21, 8),
        VQ_FIELD(pending::row_type, 29, 2), VQ_FIELD(pending::sub_type, 31, 1),
        VQ_FIELD(pending::detail_code, 32, 2), VQ_FIELD(pending::operation_number, 34, 6),
        VQ_FIELD(pending::operation_reference_2, 40, 3), VQ_FIELD(pending::operation_reference_3, 43, 20),
        VQ_FIELD(pending::operation_reference_4, 63, 10), VQ_FIELD(pending::amount, 73, 8),
        VQ_FIELD(pending::operation_date, 81, 8), VQ_FIELD(pending::description, 89, 25),
        VQ_FIELD(pending::stamp_user, 114, 5), VQ_FIELD(pending::stamp_station, 119, 5),
        VQ_FIELD(pending::stamp_date, 124, 5)});
    EXPECT_EQ(pending::kSize, 129u);

    // In this record and the next two the listed fields start at byte 21 and then run without a
    // gap to the record's end, here 58 + 5 = 63. The sizes are checked together after the third
    // table.
    expect_table("ITEM-SERIES-RECORD", {
        VQ_FIELD(item::series::first_item_number, 21, 10), VQ_FIELD(item::series::item_count, 31, 3),
        VQ_FIELD(item::series::issue_date, 34, 8), VQ_FIELD(item::series::stamp_user, 42, 5),
        VQ_FIELD(item::series::stamp_station, 47, 5), VQ_FIELD(item::series::stamp_marker, 52, 1),
        VQ_FIELD(item::series::stamp_time, 53, 5), VQ_FIELD(item::series::stamp_date, 58, 5)});
    expect_table("ITEM-RECORD", {
        VQ_FIELD(item::item_number, 21, 10), VQ_FIELD(item::status, 31, 1), VQ_FIELD(item::stamp_user, 32, 5),
        VQ_FIELD(item::stamp_station, 37, 5), VQ_FIELD(item::stamp_marker, 42, 1),
        VQ_FIELD(item::stamp_time, 43, 5), VQ_FIELD(item::stamp_date, 48, 5)});
    expect_table("ITEM-REJECTION-RECORD", {
        VQ_FIELD(item::rejection::item_number, 21, 10), VQ_FIELD(item::rejection::reason, 31, 1),
        VQ_FIELD(item::rejection::process_date, 32, 8), VQ_FIELD(item::rejection::amount, 40, 8),
        VQ_FIELD(item::rejection::stamp_user, 48, 5), VQ_FIELD(item::rejection::stamp_station, 53, 5),
        VQ_FIELD(item::rejection::stamp_marker, 58, 1), VQ_FIELD(item::rejection::stamp_time, 59, 5),
        VQ_FIELD(item::rejection::stamp_date, 64, 5)});
    EXPECT_EQ(item::series::kSize, 63u);
    EXPECT_EQ(item::kSize, 53u);
    EXPECT_EQ(item::rejection::kSize, 69u);

    // The listed fields run without a gap from 21 to 166 + 5 = 171, the same length that the tax
    // input area below sets aside for its movement part.
    expect_table("MOVEMENT-RECORD", {
        VQ_FIELD(movement::movement_date, 21, 8), VQ_FIELD(movement::movement_time, 29, 8),
        VQ_FIELD(movement::office, 37, 3), VQ_FIELD(movement::movement_code, 40, 2),
        VQ_FIELD(movement::movement_kind, 42, 1), VQ_FIELD(movement::reference_kind, 43, 2),
        VQ_FIELD(movement::operation, 45, 6), VQ_FIELD(movement::operation_number, 51, 6),
        VQ_FIELD(movement::operation_reference_2, 57, 3), VQ_FIELD(movement::operation_reference_3, 60, 20),
        VQ_FIELD(movement::operation_reference_4, 80, 10), VQ_FIELD(movement::reference_text, 90, 15),
        VQ_FIELD(movement::amount, 105, 8), VQ_FIELD(movement::operation_date, 113, 8),
        VQ_FIELD(movement::value_date, 121, 8), VQ_FIELD(movement::description, 129, 25),
        VQ_FIELD(movement::debit_credit_class, 154, 1), VQ_FIELD(movement::stamp_user, 155, 5),
        VQ_FIELD(movement::stamp_station, 160, 5), VQ_FIELD(movement::stamp_marker, 165, 1),
        VQ_FIELD(movement::stamp_date, 166, 5)});

    expect_table("CURRENCY-RECORD", {VQ_FIELD(currency::institution_code, 0x00, 4),
                                     VQ_FIELD(currency::currency_code, 0x04, 3),
                                     VQ_FIELD(currency::name, 0x07, 20), VQ_FIELD(currency::symbol, 0x1b, 3)});
    expect_table("OFFICE-RECORD", {VQ_FIELD(office::institution_code, 0x00, 4),
                                   VQ_FIELD(office::office_code, 0x04, 3), VQ_FIELD(office::name, 0x07, 25),
                                   VQ_FIELD(office::accounting_office, 0x48, 3)});

    // The institution and the office make the first seven bytes, by which the kill test finds its
    // counter row before it reads last_number.
    expect_table("OPERATION-COUNTER-RECORD", {
        VQ_FIELD(operation_counter::institution_code, 0, 4), VQ_FIELD(operation_counter::office, 4, 3),
        VQ_FIELD(operation_counter::year, 7, 4), VQ_FIELD(operation_counter::last_number, 11, 6),
        VQ_FIELD(operation_counter::stamp_user, 17, 5), VQ_FIELD(operation_counter::stamp_station, 22, 5),
        VQ_FIELD(operation_counter::stamp_time, 27, 5), VQ_FIELD(operation_counter::stamp_date, 32, 5)});
    expect_table("OPERATION-HOLD-RECORD", {VQ_FIELD(operation_hold::key, 0, 9),
                                           VQ_FIELD(operation_hold::reason, 9, 2),
                                           VQ_FIELD(operation_hold::percentage, 11, 6)});
    expect_table("HOLD-DAYS-RECORD", {VQ_FIELD(hold_days::key, 0, 32), VQ_FIELD(hold_days::days, 32, 4)});
    expect_table("CALENDAR-RECORD", {VQ_FIELD(calendar::key, 0, 12), VQ_FIELD(calendar::next_day_flag, 12, 1)});
    expect_table("PRODUCT-HOLD-DAYS-RECORD", {VQ_FIELD(product_hold_days::hold_days, 0x0a, 3)});
    expect_table("ACCOUNT-LIMIT-RECORD", {VQ_FIELD(account_limit::limit, 0x15, 8)});
    // The stamp order differs from the item records: here the time comes before the one-byte
    // marker, there the marker comes before the time. Code that writes stamps cannot assume one
    // common order.
    expect_table("INTEREST-REVERSAL-RECORD", {
        VQ_FIELD(interest_reversal::provisioned_interest, 29, 8), VQ_FIELD(interest_reversal::stamp_user, 37, 5),
        VQ_FIELD(interest_reversal::stamp_station, 42, 5), VQ_FIELD(interest_reversal::stamp_time, 47, 5),
        VQ_FIELD(interest_reversal::stamp_marker, 52, 1), VQ_FIELD(interest_reversal::stamp_date, 53, 5)});

    // The account number is 8 bytes wide here but 7 in the request, so the two fields cannot be
    // copied byte for byte. The table also leaves gaps, for example from the end of second_amount
    // at 177 to balance_after at 265.
    expect_table("JOURNAL-RECORD", {
        VQ_FIELD(journal_record::office, 4, 3), VQ_FIELD(journal_record::process_date, 7, 8),
        VQ_FIELD(journal_record::user_number, 15, 8), VQ_FIELD(journal_record::currency, 23, 3),
        VQ_FIELD(journal_record::group, 26, 3), VQ_FIELD(journal_record::operation_code, 29, 2),
        VQ_FIELD(journal_record::line_class, 31, 1), VQ_FIELD(journal_record::product, 32, 3),
        VQ_FIELD(journal_record::definition_code, 42, 4), VQ_FIELD(journal_record::second_definition_code, 46, 4),
        VQ_FIELD(journal_record::line_kind, 50, 1), VQ_FIELD(journal_record::account_office, 61, 3),
        VQ_FIELD(journal_record::account_number, 64, 8), VQ_FIELD(journal_record::check_character, 72, 1),
        VQ_FIELD(journal_record::operation_number, 73, 6), VQ_FIELD(journal_record::station_number, 79, 8),
        VQ_FIELD(journal_record::time, 87, 8), VQ_FIELD(journal_record::description, 95, 25),
        VQ_FIELD(journal_record::operation_reference_2, 120, 3),
        VQ_FIELD(journal_record::operation_reference_3, 123, 20),
        VQ_FIELD(journal_record::operation_reference_4, 143, 10), VQ_FIELD(journal_record::amount_0, 153, 8),
        VQ_FIELD(journal_record::line_amount, 161, 8), VQ_FIELD(journal_record::second_amount, 169, 8),
        VQ_FIELD(journal_record::balance_after, 265, 8), VQ_FIELD(journal_record::mark, 273, 1),
        VQ_FIELD(journal_record::system_date, 274, 5)});
    // The sizes of the areas are added up and compared as a total of 401; the eight terms below
    // show how that total is made.
    std::size_t areas = 0;
    for (std::size_t s : journal_record::kAreaSizes) areas += s;
    EXPECT_EQ(areas, 53u + 79 + 55 + 54 + 55 + 64 + 26 + 15);

    // The six parts tile the area with no gap, the two blank stretches included: 97 + 171 + 1329 +
    // 2000 + 96 + 404 = 4097. A change in the width of one part has to be taken up by another or
    // by the total.
    expect_table("OITF-INPUT-AREA", {VQ_FIELD(tax_input::operation, 0, 97), VQ_FIELD(tax_input::movement, 97, 171),
                                     VQ_FIELD(tax_input::blanks_1, 268, 1329),
                                     VQ_FIELD(tax_input::product, 1597, 2000),
                                     VQ_FIELD(tax_input::product_class, 3597, 96),
                                     VQ_FIELD(tax_input::blanks_2, 3693, 404)});
    EXPECT_EQ(tax_input::kSize, 4097u);
    expect_table("OITF-RESULT-AREA", {VQ_FIELD(tax_result::holder_document_kind, 4, 2),
                                      VQ_FIELD(tax_result::holder_document_number, 6, 18),
                                      VQ_FIELD(tax_result::tax, 151, 8)});
    EXPECT_EQ(tax_result::kSize, 238u);
    expect_table("TAX-PARAMETER-RECORD", {VQ_FIELD(tax_parameter::rate, 4, 4)});
    EXPECT_EQ(tax_parameter::kSize, 137u);
}

// Slots are numbered from 1 and are 8 bytes each, in two separate runs. Slot n lies at 0x054 + 8(n
// - 1) up to 16 and at 0x174 + 8(n - 17) from 17 on: slot 6 gives 0x054 + 0x28 = 0x07c, slot 24
// gives 0x174 + 0x38 = 0x1ac.
TEST(OperationBlock, AmountSlotsOneToSixteenThenSeventeenToThirty) {
    struct Case {
        int slot;
        std::size_t offset;
    };
    // Both ends of both runs are among the cases, since 16 to 17 is where a single formula would
    // go wrong: it would put slot 17 at 0x0d4, on top of reserved_caller_1.
    for (Case c : {Case{1, 0x054}, Case{2, 0x05c}, Case{6, 0x07c}, Case{16, 0x0cc}, Case{17, 0x174},
                   Case{18, 0x17c}, Case{24, 0x1ac}, Case{30, 0x1dc}}) {
        EXPECT_EQ(block::slot_offset(c.slot), c.offset) << "slot " << c.slot;
        block::Record b;
        b.fill('x');
        // The checks that follow read what this call stored, so a refusal ends the test here.
        ASSERT_TRUE(block::set_slot_amount(b, c.slot, Decimal::parse("-1234.56")));
        // 15 digits packed: 0000000000123456 with the minus nibble.
        const std::uint8_t expected[8] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x23, 0x45, 0x6D};
        EXPECT_EQ(std::memcmp(b.bytes + c.offset, expected, 8), 0) << "slot " << c.slot;
        EXPECT_EQ(b.bytes[c.offset - 1], 'x') << "slot " << c.slot << " writes nothing before it";
        EXPECT_EQ(b.bytes[c.offset + 8], 'x') << "slot " << c.slot << " writes nothing after it";
        EXPECT_EQ(block::slot_amount(b, c.slot), Decimal::parse("-1234.56"));
    }
    // The slot can also be chosen at compile time; these four checks hold slot<N> to the same
    // offsets as slot_offset at the edges of each run.
    EXPECT_EQ(block::slot<1>.offset, 0x054u);
    EXPECT_EQ(block::slot<16>.offset, 0x0ccu);
    EXPECT_EQ(block::slot<17>.offset, 0x174u);
    EXPECT_EQ(block::slot<30>.offset, 0x1dcu);

    // Zeroing the slots leaves the fields between the two runs of slots
    // (the caller's area at 0xd4, the cancellation capital) alone.
    block::Record b;
    // The filler makes untouched bytes recognizable, since zeroing would leave no 'x' where it
    // wrote.
    b.fill('x');
    block::zero_all_slots(b);
    for (int n = 1; n <= block::kSlotCount; ++n) EXPECT_EQ(block::slot_amount(b, n), Decimal()) << n;
    EXPECT_EQ(b.bytes[0x0d4], 'x');
    EXPECT_EQ(b.bytes[0x16c], 'x');
    // This byte is the origin letter, directly after slot 30, so it shows that the zeroing stops
    // in time.
    EXPECT_EQ(b.bytes[0x1e4], 'x');
    // Last byte of slot 30: a packed zero ends in the digit 0 and the plus nibble C, so a zeroed
    // slot is not eight bytes of 0x00.
    EXPECT_EQ(b.bytes[0x1dc + 7], 0x0C);
}

// A request for account office-product-currency-number-check of "0001".
std::vector<std::uint8_t> request_for(const char* office, const char* product, const char* number,
                                      const char* check) {
    // Starts from blanks, so the fields not set below, the start date among them, stay blank until
    // a test fills them. The number goes in through account_number_text, which lets tests store
    // values that are not digits.
    std::vector<std::uint8_t> req(request::kMinSize, ' ');
    request::institution_code.set(req, "0001");
    request::account_office.set(req, office);
    request::product.set(req, product);
    request::currency.set(req, "000");
    request::account_number_text.set(req, number);
    request::check_character.set(req, check);
    return req;
}

// The key is gathered from fields that stand in another order in the request, where currency
// (0x27) and product (0x2b) come before the office (0x43). In the key the order is institution,
// office, product, currency, number, check character.
TEST(AccountRecord, KeyFromTheRequestAndTheShapeACreatedAccountNeeds) {
    const auto req = request_for("001", "002", "0001234", "7");
    account::Record a;
    request::account_key(req, a);
    // The literal is split to show the parts: 13 bytes of institution, office, product and
    // currency, 7 of number and 1 of check character, 21 in all.
    EXPECT_EQ(account::key.get(a), "0001001002000" "0001234" "7");
    // The display form leaves out the institution "0001" and puts dashes between the other parts.
    EXPECT_EQ(account::display_key(a), "001-002-000-0001234-7");
    EXPECT_TRUE(account::has_account_shape(a));

    struct Shape {
        const char* number;
        const char* check;
        bool ok;
    };
    // The number must be seven digits: a trailing blank, a letter O among zeros and a minus sign
    // are each refused. The check character may be a digit or a capital such as K, but not a
    // blank, a small k or a dash.
    for (Shape s : {Shape{"0001234", "K", true}, Shape{"9999999", "0", true}, Shape{"000123 ", "7", false},
                    Shape{"00O1234", "7", false}, Shape{"-001234", "7", false}, Shape{"0001234", " ", false},
                    Shape{"0001234", "k", false}, Shape{"0001234", "-", false}}) {
        // Only the number and the check character change between cases; the rest of the key stays
        // as account_key built it, so the outcome depends on these two.
        account::number_text.set(a, s.number);
        account::check_character.set(a, s.check);
        EXPECT_EQ(account::has_account_shape(a), s.ok) << "'" << s.number << "' '" << s.check << "'";
    }
}

TEST(AccountRecord, AnAccountIsCreatedOnlyFromAKeyOfTheAccountsShape) {
    auto req = request_for("002", "001", "0004321", "5");
    request::start_date.set(req, 20261215);
    account::Record a;
    // Filled beforehand so that the values checked below must come from created_account and not
    // from a fresh record.
    a.fill('x');
    ASSERT_TRUE(request::created_account(req, 12, 34, a));
    EXPECT_EQ(account::key.get(a), "0001002001000" "0004321" "5");
    EXPECT_EQ(account::accrual_start_date.text(a), "20261215");
    EXPECT_EQ(account::holder_type.get(a), "0");
    EXPECT_EQ(account::next_period_end_date.text(a), "00000000");
    EXPECT_EQ(account::stamp_user.num(a), 12);
    EXPECT_EQ(account::stamp_station.num(a), 34);
    // The opening balance is a packed zero: its eighth byte holds the digit 0 and the plus nibble
    // C.
    EXPECT_EQ(a.bytes[account::balance.offset + 7], 0x0C);
    // The stamp date is packed without a sign, so its fifth byte ends in the nibble F, unlike the
    // amounts, which end in C or D.
    EXPECT_EQ(a.bytes[account::stamp_date.offset + 4], 0x0F);

    // A blank inside the number, letters, and a number of blanks only; the rest of the request is
    // the one accepted above, so the number alone causes the refusal.
    for (const char* number : {"00043 1", "ABC4321", "       "}) {
        request::account_number_text.set(req, number);
        account::Record untouched;
        untouched.fill('x');
        EXPECT_FALSE(request::created_account(req, 12, 34, untouched)) << "'" << number << "'";
        // A refusal must leave the caller's record as it was, byte for byte, with no half-filled
        // account in it.
        EXPECT_EQ(untouched.view(), std::string(account::kSize, 'x'));
    }
}

TEST(AccountRecord, TheAccountFileIsOahoa110OnlyForTheExactProcessCode) {
    // The common area is only a view over this buffer, so a byte written straight into the buffer
    // later is seen through c.
    std::vector<std::uint8_t> area(ca::kSize, ' ');
    ca::CommonArea c{area.data()};
    struct Case {
        const char* code;
        const char* routine;
    };
    // The comparison is exact in case, length and position: the lower-case o matters, and a ninth
    // character or a leading blank leads back to OAHOA02, as does an empty code.
    for (Case k : {Case{"FCoNT131", "OAHOA110"}, Case{"FCONT131", "OAHOA02"}, Case{"fcont131", "OAHOA02"},
                   Case{"FcoNT131", "OAHOA02"}, Case{"FCoNT1310", "OAHOA02"}, Case{" FCoNT131", "OAHOA02"},
                   Case{"", "OAHOA02"}}) {
        ca::calling_process_code.set(c, k.code);
        EXPECT_EQ(account::file_routine(c), k.routine) << "'" << k.code << "'";
    }
    // Anything but blanks after the eight characters is another code.
    ca::calling_process_code.set(c, "FCoNT131");
    // Set straight in the buffer, well past the eight characters, to show that the whole field is
    // compared and not just its beginning.
    area[ca::calling_process_code.offset + 14] = '.';
    EXPECT_EQ(account::file_routine(c), "OAHOA02");
}

TEST(AccountRecord, DerivedValues) {
    account::Record a;
    account::set_creation_values(a, 1, 1);
    account::balance.set(a, Decimal::parse("150.00"));
    account::held_amount.set(a, Decimal::parse("40.25"));
    // Available is the balance less the held amount: 150.00 - 40.25 = 109.75.
    EXPECT_EQ(account::available_balance(a), Decimal::parse("109.75"));
    // Categories 2 and 3 count as dormant; 4 does not, so the rule is not "2 or above".
    for (auto [cat, dormant] : {std::pair{"0", false}, {"1", false}, {"2", true}, {"3", true}, {"4", false}}) {
        account::category.set(a, cat);
        EXPECT_EQ(account::is_dormant(a), dormant) << cat;
    }
    // These four checks fix the edge: 99999900 still counts as a date, 99999901 and 99999999 do
    // not.
    EXPECT_TRUE(account::is_no_date("99999999"));
    EXPECT_TRUE(account::is_no_date("99999901"));
    EXPECT_FALSE(account::is_no_date("99999900"));
    EXPECT_FALSE(account::is_no_date("20240131"));
    EXPECT_EQ(account::holder_type_text("4"), "MENOR DE EDAD");
    // "0" is the holder type that created_account gives a new account, so a new account has no
    // holder text.
    EXPECT_EQ(account::holder_type_text("0"), "");
}

TEST(CurrencyAndOffice, NationalCurrencyAndTheOfficeThatStandsForItself) {
    currency::Record cur;
    currency::set_national(cur, "S/.");
    // Reading a text field returns its full width, so the 15 letters and spaces of the name come
    // back with five blanks to fill 20.
    EXPECT_EQ(currency::name.get(cur), "MONEDA NACIONAL     ");
    EXPECT_EQ(currency::symbol.get(cur), "S/.");
    office::Record o;
    office::office_code.set(o, "014");
    office::accounting_office.set(o, "000");
    // An accounting office of "000" means none is named, and the office's own code is returned;
    // another value, as below, takes its place.
    EXPECT_EQ(office::second_office(o), "014");
    office::accounting_office.set(o, "001");
    EXPECT_EQ(office::second_office(o), "001");
}

// Both nines and zeros come back as eight zeros, so callers have a single value to test for "no
// date"; a real date passes through unchanged.
TEST(OperationRequest, AnOperationDateOfNinesIsNone) {
    std::vector<std::uint8_t> req(request::kMinSize, ' ');
    for (auto [date, taken] : {std::pair{"99999999", "00000000"}, {"00000000", "00000000"}, {"20240315", "20240315"}}) {
        // The date is set as a number, so "00000000" goes in as plain zero and the eight digits of
        // the result come from the field's width.
        request::operation_date.set(req, Decimal::parse(date));
        EXPECT_EQ(request::operation_date_or_none(req), taken) << date;
    }
}

// The set is taken by position and by size. The eighth item is required only when the caller
// passes its size, and the set then passes on eight areas instead of seven.
TEST(ParameterSet, ReceivesSevenItemsOfTheirSizesAndAnOptionalEighth) {
    std::vector<std::vector<std::uint8_t>> items;
    for (std::size_t s : parameter_set::kSizes) items.emplace_back(s, ' ');
    items.emplace_back(hold_parameter::kSize, ' ');
    std::vector<call_args::Area> args;
    // Each area points at the bytes of its item, so the address comparisons below can tell that
    // receive hands back the caller's own memory and not a copy.
    for (auto& i : items) args.push_back(call_args::area(std::span<std::uint8_t>(i)));

    // The vector holds eight areas, but the count given is 7, so the eighth is invisible to
    // receive.
    auto seven = parameter_set::receive(call_args::Args(args.data(), 7));
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->account.data(), items[4].data());
    EXPECT_TRUE(seven->eighth.empty());
    EXPECT_EQ(seven->areas().count, 7u);

    // The same seven items are refused once a size for the eighth is asked for.
    EXPECT_FALSE(parameter_set::receive(call_args::Args(args.data(), 7), hold_parameter::kSize)) << "no eighth item";
    auto eight = parameter_set::receive(call_args::Args(args.data(), 8), hold_parameter::kSize);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->areas().count, 8u);
    EXPECT_EQ(eight->areas().args()[7].data, items[7].data());

    // Only the declared size shrinks, by one byte; the buffer itself is unchanged. One item
    // shorter than its record is enough to refuse the whole set.
    args[5].size = product_class::kSize - 1;  // a class record too short
    EXPECT_FALSE(parameter_set::receive(call_args::Args(args.data(), 7)));
}

TEST(PendingRows, RowTypesOfTheBalanceAndOfTheTaxRow) {
    // Credit types are single values and not a range: 05 and 06 are credits while 04 and 07 are
    // not, and a blank type is not a credit either.
    for (const char* t : {"01", "05", "06", "21", "22", "25", "27", "30"}) EXPECT_TRUE(pending::is_credit_row_type(t)) << t;
    for (const char* t : {"02", "03", "04", "07", "15", "16", "18", "20", "29", "  "})
        EXPECT_FALSE(pending::is_credit_row_type(t)) << t;
    // Codes 04 to 07 give a tax row of type 30, which is a credit in the list above; the other
    // codes tried give 29, which is not.
    for (const char* c : {"04", "05", "06", "07"}) EXPECT_EQ(pending::tax_row_type(c), "30") << c;
    for (const char* c : {"01", "02", "03", "08", "15", "18", "20"}) EXPECT_EQ(pending::tax_row_type(c), "29") << c;
    pending::Record r;
    r.fill('x');
    // The zeros cover the record from the account key to the end of operation_reference_4 (63 + 10
    // = 73). The amount, which starts at byte 73, must keep its old content.
    pending::set_walk_start(r);
    EXPECT_EQ(std::string(r.view().substr(0, 73)), std::string(73, '0'));
    EXPECT_EQ(r.bytes[73], 'x');
}

// An empty text means the item may be used; otherwise the text is the nine-digit message number.
// The answer depends on the operation code as well as the status: status 3 gives 365 for code 02
// but 366 for code 05.
TEST(ItemRegister, StatusRefusals) {
    struct Case {
        const char* code;
        const char* status;
        const char* message;
    };
    for (Case c : {Case{"02", "1", ""}, Case{"02", "2", "000000364"}, Case{"02", "3", "000000365"},
                   Case{"02", "4", ""}, Case{"15", " ", ""}, Case{"05", "1", ""}, Case{"05", "2", "000000364"},
                   Case{"05", "3", "000000366"}, Case{"05", "9", "000000366"}})
        EXPECT_EQ(item::status_refusal(c.code, c.status), c.message) << c.code << " status " << c.status;
}

TEST(JournalRecord, OriginLettersAndLineClasses) {
    struct Letter {
        char letter;
        const char* routine;
    };
    // Blank and Z lead to the same routine as V, yet there is no general default: an unlisted
    // letter such as Q gives an empty name. Case counts, so v is not V.
    for (Letter l : {Letter{'V', "OPERA04"}, Letter{' ', "OPERA04"}, Letter{'Z', "OPERA04"}, Letter{'C', "OPERA16"},
                     Letter{'A', "OCREA90"}, Letter{'B', "FCTTA15"}, Letter{'I', "OIAFA10"}, Letter{'L', "FCONA141"},
                     Letter{'M', "OCAJA02"}, Letter{'N', "OCREA216"}, Letter{'O', "OESPA02"}, Letter{'P', "OPERA42"},
                     Letter{'H', "OHOTA15"}, Letter{'X', "OBOVA04"}, Letter{'v', ""}, Letter{'Q', ""}})
        EXPECT_EQ(journal_record::routine_of(l.letter), l.routine) << "'" << l.letter << "'";
    // This split is not the credit list of the pending rows: 04 and 07 are class 1 here but no
    // credit there, and 05 and 06 are the other way round. The two rules cannot be merged.
    for (const char* c : {"01", "04", "07", "19", "21", "22", "25", "30"}) EXPECT_EQ(journal_record::line_class_of(c), "1") << c;
    for (const char* c : {"02", "03", "05", "06", "15", "16", "18", "20", "29"})
        EXPECT_EQ(journal_record::line_class_of(c), "2") << c;
    // A code in neither class gives an empty text, not one of the two classes by default.
    EXPECT_EQ(journal_record::line_class_of("08"), "");
}

// A list is a fixed-width text read two characters at a time from its start, so "0105" holds 01
// and 05. A plain text search would also find 10, at position 1.
TEST(TaxParameters, CodeListsArePairs) {
    EXPECT_TRUE(tax_parameter::lists("0105      ", "05"));
    EXPECT_FALSE(tax_parameter::lists("0105      ", "10")) << "a pair across two codes is no code";
    // The unused end of the list is blank, so a blank code must be refused explicitly or it would
    // match the padding.
    EXPECT_FALSE(tax_parameter::lists("01        ", "  "));
}

}  // namespace
}  // namespace vq
