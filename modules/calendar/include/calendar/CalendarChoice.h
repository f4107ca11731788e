// The option panel's kind radios: 0 monthly ("Cal_Monthly"), 1 yearly
// ("Cal_Yearly"), 2 twelve-month ("Cal_12Month").
#pragma once

namespace calendar {

enum CalendarChoice : int { kChoiceMonthly = 0, kChoiceYearly = 1, kChoiceTwelveMonth = 2 };

}  // namespace calendar
