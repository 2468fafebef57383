/*
 * Covers three choices made when a model is loaded: which listed device counts as the wanted GPU,
 * whether flash attention is used, and what an unavailable backend number leads to. The first two
 * are asked with literal values, so those tests need neither a model nor a GPU. The last writes a
 * tiny model to a temporary directory and loads it twice.
 */
#include <gtest/gtest.h>

#include "model.hpp"
#include "support.hpp"

namespace {

constexpr auto cpu = GGML_BACKEND_DEVICE_TYPE_CPU;
constexpr auto gpu = GGML_BACKEND_DEVICE_TYPE_GPU;
constexpr auto igpu = GGML_BACKEND_DEVICE_TYPE_IGPU;
constexpr auto accel = GGML_BACKEND_DEVICE_TYPE_ACCEL;

struct DeviceCase {
    const char* label;
    std::vector<enum ggml_backend_dev_type> devices;
    // Counts GPU and integrated GPU entries only, while chosen indexes the whole list: in {gpu,
    // accel, cpu, igpu}, gpu_index 1 is the igpu, at position 3.
    std::int32_t gpu_index;
    std::optional<std::size_t> chosen;
};

const DeviceCase device_cases[] = {
    {"cpu_only", {cpu}, 0, std::nullopt},
    {"first_gpu", {cpu, gpu}, 0, 1},
    {"second_skips_accelerator", {gpu, accel, cpu, igpu}, 1, 3},
    {"index_beyond", {gpu}, 1, std::nullopt},
    {"negative_index", {gpu}, -1, std::nullopt},
};

class GpuChoice : public testing::TestWithParam<DeviceCase> {};

TEST_P(GpuChoice, CountsOnlyGpuClassDevices) {
    EXPECT_EQ(mt::gpu_device(GetParam().devices, GetParam().gpu_index), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Backends, GpuChoice, testing::ValuesIn(device_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Setting 0 gives the opposite of the second argument; 2 stays on despite true and 1 stays off
// despite false.
TEST(Backends, FlashAttentionFollowsTheSettingAndThePrimaryDevice) {
    EXPECT_FALSE(mt::flash_attention(0, true));
    EXPECT_TRUE(mt::flash_attention(0, false));
    EXPECT_TRUE(mt::flash_attention(2, true));
    EXPECT_FALSE(mt::flash_attention(1, false));
}

TEST(Backends, UnknownBackendFailsBeforeAnyDevice) {
    test_support::TempDir dir;
    const auto model = mt_testkit::write_modular(dir.path(), mt_testkit::TinySpec{});
    auto params = test_support::cpu_params();
    params.backend = 2;
    EXPECT_FALSE(test_support::load(model.paths(), &params));
    EXPECT_STREQ(mt_last_error(), "requested backend is not available in this build or on this machine");
    // Changing nothing but the backend shows that the number 2 alone caused the refusal.
    params.backend = 0;
    const auto handle = test_support::load(model.paths(), &params);
    ASSERT_TRUE(handle) << mt_last_error();
    EXPECT_STREQ(mt_backend_name(handle.get()), "CPU");
}

} // namespace
