// The words of Chinese capital money amounts.
#pragma once

#include <string>
#include <vector>

// 零 壹 贰 叁 肆 伍 陆 柒 捌 玖, by digit.
extern const std::vector<std::string> amountDigits;
// Unit of a digit's position inside a group of four: "", 拾, 佰, 仟.
extern const std::vector<std::string> amountSmallUnits;
// Unit of a group of four digits: "", 万, 亿. The fourth group is written
// with 万 again, the 亿 of the third group following it (万亿).
extern const std::vector<std::string> amountLargeUnits;
// 角 (tenths) and 分 (hundredths).
extern const std::vector<std::string> amountFractionUnits;
