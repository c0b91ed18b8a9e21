#pragma once

// More of the client's reads against the stand-in account, each through the
// reader the feature reads the answer with; the contract test runs them with
// its own rows.

#include <functional>
#include <utility>
#include <vector>

namespace velquin {

class ApiClient;
class ProviderContainer;
namespace fake {
class StandInAccount;
}

struct ContractReadContext {
    ApiClient& api;
    ProviderContainer& container;
    fake::StandInAccount& account;
};

// A read's name and its fields, each with whether the reader filled it.
struct ContractRead {
    const char* name;
    std::function<std::vector<std::pair<const char*, bool>>(ContractReadContext&)> read;
};

// Plans, credits, the wallet, payments, subscriptions and rented numbers.
std::vector<ContractRead> billingContractReads();
// Calls, texts, voice, receptionists, tool servers, calendars and settings.
std::vector<ContractRead> workContractReads();

} // namespace velquin
