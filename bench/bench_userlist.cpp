// The hall's user list filled with 5,000 new names and then 5,000 updates, against appending the same
// records to a vector and sorting it once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/InHallType.h"

namespace {

using morvek::TtagUser;
using morvek::TUserList;

constexpr int kUsers = 5000;

std::vector<TtagUser> MakeUsers() {
    std::vector<TtagUser> users(kUsers);
    for (int i = 0; i < kUsers; ++i) {
        // Names in no order, as a server sends them.
        users[i].Name = "user" + std::to_string((i * 7919) % kUsers);
        users[i].Money = i;
    }
    return users;
}

void UserListAddThenUpdate(benchmark::State& state) {
    const std::vector<TtagUser> users = MakeUsers();
    for (auto _ : state) {
        TUserList list;
        list.SetSortMode(TUserList::SortName);
        for (const TtagUser& user : users) list.AddOrUpdate(user, false);
        for (const TtagUser& user : users) list.AddOrUpdate(user, true);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kUsers);
}

void VectorAppendThenOneSort(benchmark::State& state) {
    const std::vector<TtagUser> users = MakeUsers();
    for (auto _ : state) {
        std::vector<TtagUser> list;
        for (const TtagUser& user : users) list.push_back(user);
        std::sort(list.begin(), list.end(), [](const TtagUser& a, const TtagUser& b) { return a.Name < b.Name; });
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kUsers);
}

BENCHMARK(UserListAddThenUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorAppendThenOneSort)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
