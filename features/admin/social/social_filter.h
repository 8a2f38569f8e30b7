#pragma once

#include <QString>

#include <array>

namespace tesmaro {

// The views of the social calendar's list, in the order of their chips.
enum class SocialFilter { upcoming, today, manual, attention, published, all };

inline constexpr std::array<SocialFilter, 6> kSocialFilters{SocialFilter::upcoming, SocialFilter::today, SocialFilter::manual,
                                                            SocialFilter::attention, SocialFilter::published, SocialFilter::all};

[[nodiscard]] QString socialFilterLabel(SocialFilter filter);

} // namespace tesmaro
