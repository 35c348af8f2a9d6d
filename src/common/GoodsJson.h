// Goods of a purchase: the six categories and the two JSON texts of a consume (the item list
// and the sums per category) built from the purchase record of the item grid.
#pragma once
#include <stddef.h>

enum {
  GOODS_MAX_ROWS = 100,     // rows of one purchase record
  GOODS_RECORD_CAP = 2000,  // the consume's working copy of the record, terminator included
  GOODS_SUMS_CAP = 1000,    // sums text buffer
  GOODS_LIST_MAX = 4000,    // longest item list text
  GOODS_LIST_CAP = 4001
};

// "药品" for "D01" ... "体检服务" for "D06"; null for any other code.
const char* GoodsCategoryName(const char* code);
// The code of a category name ("D01" for "药品"); null for any other text.
const char* GoodsCategoryCode(const char* name);

// The purchase record: rows joined by "|", each row five fields joined by "," (category code,
// name, unit price, quantity, amount). Cuts record up in place (pass a copy). Writes the sums
// ([{"SortCode":"D01","SortAmount":"15.50"},...], "[]" when no sum is above 0) and the item list
// ([{"code":..,"name":..,"price":..,"number":..},...]) as GBK texts without white space.
// 0, or -1 (nothing usable written): empty record, more than GOODS_MAX_ROWS rows, a row without
// exactly four commas, an item list over GOODS_LIST_MAX characters, a category sum beyond 64
// bits of fen, a text that does not fit its buffer.
int BuildGoodsJson(char* record, char* sumsOut, size_t sumsCap, char* listOut, size_t listCap);
