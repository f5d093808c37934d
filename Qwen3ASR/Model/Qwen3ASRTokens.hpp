#pragma once

#include <cstdint>

namespace qwen3asr::Qwen3ASRTokens {

// Fixed ids of the Qwen3 vocabulary that the prompts are built from.
inline constexpr std::int32_t padTokenId = 151643;
inline constexpr std::int32_t imStartTokenId = 151644;
inline constexpr std::int32_t imEndTokenId = 151645;
inline constexpr std::int32_t eosTokenId = 151645;
inline constexpr std::int32_t audioStartTokenId = 151669;
inline constexpr std::int32_t audioEndTokenId = 151670;
inline constexpr std::int32_t audioTokenId = 151676;
inline constexpr std::int32_t asrPromptEndTokenId = 151704;
inline constexpr std::int32_t timestampTokenId = 151705;
inline constexpr std::int32_t systemRoleTokenId = 8948;
inline constexpr std::int32_t userRoleTokenId = 872;
inline constexpr std::int32_t assistantRoleTokenId = 77091;
inline constexpr std::int32_t newlineTokenId = 198;

}  // namespace qwen3asr::Qwen3ASRTokens
