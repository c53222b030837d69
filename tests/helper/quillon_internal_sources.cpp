// The library hides everything but its exports; its string class and record reader are
// compiled into the test program as well so that their edge cases can be tested directly.
#include "helper/number_text.cpp"
#include "helper/record_reader.cpp"
#include "helper/std_string.cpp"
#include "helper/text_format.cpp"
