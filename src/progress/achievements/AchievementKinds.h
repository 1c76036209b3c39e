#pragma once

class Achievement;
class Column;

// Makes the achievement a row of the "Achievements" sheet describes: the
// kind its "Type" keyword names, with the parameters that kind reads from
// the row's variables. Null, with a line on the game channel, for a keyword
// no kind has or a sub-type its kind does not know.
Achievement* CreateAchievementOfKind(const Column& row);
