/*
 * Holds JSON answers as constants, some well formed and some with wrong types, nulls or missing
 * fields, so that a reader of wallet records can be tried on both.
 */
#pragma once

// Server answers for the wallet records' reading tests, kept out of the test's own file so that
// moc never reads their raw strings.
namespace walletsamples {

inline constexpr const char kSample0[] =
    R"({"normalCents":2000,"discountCents":200,"finalCents":1800,"units":2000,)"
    R"("bonusUnits":100,"walletKind":"eur","url":"http://127.0.0.1/pay/t",)"
    R"("purchaseId":"P-1","extra":{"a":1}})";

// The value 1e300 fits no 64-bit integer, and 1.5 is no whole number of cents.
inline constexpr const char kSample1[] =
    R"({"normalCents":"2000","discountCents":1.5,"finalCents":null,)"
    R"("units":1e300,"walletKind":7,"url":""})";

// Two elements are no objects at all, and mov-1 has its units as text.
inline constexpr const char kSample2[] =
    R"([{"id":"mov-2","kind":"settlement","units":-30,"walletKind":"credits",
                 "balanceAfter":-10,"at":"2026-12-16T08:00:00Z","reason":"Consegna J-1","jobId":"J-1"},
                "not a record", 7,
                {"id":"mov-1","kind":"purchase","units":"40","balanceAfter":null}])";

// P-0 has a number as its address and lacks the state and the amounts.
inline constexpr const char kSample3[] =
    R"([{"id":"P-2","state":"creating","finalCents":750,"units":10,"bonusUnits":0,
                 "walletKind":"credits"},
                {"id":"P-1","state":"pending","finalCents":1800,"units":2000,"bonusUnits":100,
                 "walletKind":"eur","url":"http://127.0.0.1/pay/t"},
                {"id":"P-0","url":17}])";

// Billing is an object in the first record and plain text in the second.
inline constexpr const char kSample4[] =
    R"([{"id":"INV-2","number":"","state":"pending","billing":{"name":"Officina"},
                 "at":"2026-12-16T08:00:00Z","grossCents":1800,"vatCents":325},
                {"id":"INV-1","number":"2026/0042","state":"issued","billing":"Officina",
                 "grossCents":1220,"vatCents":220,"fileId":"f-1"}])";

} // namespace walletsamples
