// Start-up cost of the translators: decompressing and parsing one catalogue,
// choosing a catalogue, and the US English translator the process starts with.
#include <benchmark/benchmark.h>

#include "plugin/i18n/plugin_catalogues.h"
#include "plugin/i18n/plugin_texts.h"
#include "plugin/i18n/locale_choice.h"
#include "sdk/i18n/catalogue.h"
#include "sdk/i18n/runtime_texts.h"
#include "sdk/i18n/catalogue_by_prefix.h"

namespace {

constexpr const char* kPluginJapanese = "plugin/i18n/resources/ja_JP.all.json";

void BM_DecompressPluginCatalogue(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plugin::i18n::Asset(kPluginJapanese));
}
BENCHMARK(BM_DecompressPluginCatalogue);

void BM_ParsePluginCatalogue(benchmark::State& state) {
  const std::string json = plugin::i18n::Asset(kPluginJapanese).value();
  for (auto _ : state) benchmark::DoNotOptimize(sdk::i18n::Catalogue::Parse("ja_JP.all.json", json));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ParsePluginCatalogue);

// What choosing a locale costs the plug-in: decompress and parse together.
void BM_LoadPluginCatalogue(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plugin::i18n::InitWithLocale("ja_JP"));
}
BENCHMARK(BM_LoadPluginCatalogue);

// The SDK's prefix search for a locale without a catalogue of its own.
void BM_SdkTfuncPrefixSearch(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sdk::i18n::Tfunc("fr_CA"));
}
BENCHMARK(BM_SdkTfuncPrefixSearch);

// The start-up translators: US English needs no catalogue.
void BM_USEnglishStartupTranslator(benchmark::State& state) {
  for (auto _ : state) {
    sdk::i18n::TranslateFunc english;
    benchmark::DoNotOptimize(english("OK"));
  }
}
BENCHMARK(BM_USEnglishStartupTranslator);

void BM_SdkTfuncUSEnglish(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sdk::i18n::Tfunc("en_US"));
}
BENCHMARK(BM_SdkTfuncUSEnglish);

void BM_TranslateWithPlaceholders(benchmark::State& state) {
  const sdk::i18n::TranslateFunc japanese = plugin::i18n::InitWithLocale("ja_JP");
  const sdk::i18n::TemplateData data{{"FlagName", "cluster"}, {"Description", "cluster name or ID"}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(japanese("The '--{{.FlagName}} < {{.Description}} >' flag is required.", data));
  }
}
BENCHMARK(BM_TranslateWithPlaceholders);

void BM_ProcessWideT(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plugin::i18n::T("Show help"));
}
BENCHMARK(BM_ProcessWideT);

}  // namespace

BENCHMARK_MAIN();
