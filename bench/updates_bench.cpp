// The self-update's CPU work: hashing an installer-sized body and reading a product page
// at its size cap.
#include <benchmark/benchmark.h>

#include <string>

#include "updates/sha256.h"
#include "updates/update_check.h"

namespace {

void BM_Sha256(benchmark::State& state) {
    const std::string body(size_t(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(zelmot::sha256_hex(body));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// A page of the cap's size: markup, then the program's block at its end.
void BM_ReadUpdatePage(benchmark::State& state) {
    std::string page = "<html><body>";
    while (page.size() < 1'000'000) page += "<p>Скриншоты, редактирование и запись экрана.</p>\n";
    page += R"(<script type="application/ld+json">{"@type":"SoftwareApplication",)"
            R"("url":"https://site.example/apps/zelmot","applicationVersion":"27.0.0.0"}</script></body></html>)";
    for (auto _ : state) benchmark::DoNotOptimize(zelmot::read_update_page(page, zelmot::kProgramVersion, "site.example"));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_ReadUpdatePage)->Unit(benchmark::kMillisecond);

}  // namespace
