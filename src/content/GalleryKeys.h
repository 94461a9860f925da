#pragma once
// The settings keys of the scene content the gallery edits and the runs read: written once here,
// so that the panel that stores a value and the scene that reads it cannot drift apart.

#include <QString>

namespace jubrix::GalleryKeys {

inline const QString winnerRevealSeconds = QStringLiteral("winnerRevealSeconds");
inline const QString winnerNameFontScale = QStringLiteral("winnerNameFontScale");
inline const QString winnerFontScale = QStringLiteral("winnerFontScale");
inline const QString winnerCaptionSecond = QStringLiteral("winnerCaptionSecond");
inline const QString winnerCaptionFirst = QStringLiteral("winnerCaptionFirst");
inline const QString promotionFontScale = QStringLiteral("promotionFontScale");
inline const QString promotionCaptionSecond = QStringLiteral("promotionCaptionSecond");
inline const QString promotionCaptionFirst = QStringLiteral("promotionCaptionFirst");
inline const QString followerFontScale = QStringLiteral("followerFontScale");
inline const QString followerCaptionSecond = QStringLiteral("followerCaptionSecond");
inline const QString followerCaptionFirst = QStringLiteral("followerCaptionFirst");
inline const QString birthdayRecipient = QStringLiteral("birthdayRecipient");
inline const QString birthdayNameScale = QStringLiteral("birthdayNameScale");
inline const QString anniversaryRecipient = QStringLiteral("anniversaryRecipient");
inline const QString anniversaryNameScale = QStringLiteral("anniversaryNameScale");
inline const QString milestoneRevenueTextScale = QStringLiteral("milestoneRevenueTextScale");
inline const QString milestoneRevenueFormat = QStringLiteral("milestoneRevenueFormat");
inline const QString milestoneRevenue = QStringLiteral("milestoneRevenue");
inline const QString milestoneCurrency = QStringLiteral("milestoneCurrency");
inline const QString birthdayBlastNumber = QStringLiteral("birthdayBlastNumber");
inline const QString anniversaryNumber = QStringLiteral("anniversaryNumber");

} // namespace jubrix::GalleryKeys
