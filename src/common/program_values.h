#pragma once

// Values the whole program shares, set by the controller.
namespace program_values {

// True under IP billing: extraction links carry auth "0", lines reported by
// the proxy core are marked as bound under IP billing.
inline bool linkIpBilling = true;

} // namespace program_values
