// The transaction engine's four fixed-layout records. They cross library boundaries (dispatcher,
// engine, front end) and lie in files (tradelog, tmplog), so every offset and width is a format.
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// Input and output of one PreDealcore call (5,440 bytes).
struct InData {
  int32_t tratype;             // external trade code in, internal type while running
  int32_t pin_flag;            // 1 soft PIN pad, 2 stored self-check PIN, 0 none
  char rspcode[3];             // two-character working result code
  char reserved_11[1];
  int32_t track2_len;
  int32_t track3_len;
  char track2[38];             // at most 37 characters
  char track3[105];
  char amount[13];             // 12 digits in fen
  char platno[3];
  char storeno[21];
  char businessday[9];         // YYYYMMDD
  char casher[16];             // bytes 0-4 and 5-14 go into the host head
  char counter[16];            // bytes 0-7 go into the host head
  char counter_trace[7];       // field 56 of a sale
  char orgno[7];               // voucher number of the trade to void
  char reserved_255[13];
  char cardno[20];             // at most 19 digits, or a full 20 without terminator
  char voucher_no[7];
  char old_reference[13];
  char old_date[12];           // MMDD of the trade to refund
  char reprint_no[7];
  char res_bankcode[5];
  char res_merchant[16];
  char res_terminal[9];
  char res_batch[7];
  char res_trace[7];
  char res_reference[13];
  char res_date[5];
  char res_time[7];
  int32_t Account_sumlen;
  int32_t Account_listlen;
  char balance_drug[10];
  char balance_nodrug[10];
  char account_credit[15];
  char Account_sum[1000];      // JSON of the per-category sums (host field 46)
  char Account_list[4001];     // JSON of the item list (host field 47)
};

// The full result of one trade; also the record of the journal tradelog (9,092 bytes).
// resFnnn: reply field nnn, BCD and binary fields as upper-case hex text, ASCII as received;
// lenFnnn: its stored length, never more than the member's width. Full-width members carry
// no terminator.
struct DynData {
  int32_t void_flag;
  char resF000[2];             // recognised internal type "%02d", or "99"
  char resF001[6];             // message type, 4 digits
  int32_t lenF002;
  char resF002[20];
  char resF003[6];
  char resF004[12];
  char resF011[6];
  char resF012[6];
  char resF013[4];
  char resF014[4];             // expiry, XOR-scrambled with DYN_EXPIRY_MASK
  char reserved_74[4];
  char resF022[3];
  char resF025[2];
  char resF026[5];
  int32_t lenF032;
  char resF032[12];
  int32_t lenF035;
  char resF035[48];
  int32_t lenF036;
  char resF036[104];
  char resF037[12];
  char resF038[6];
  char resF039[2];
  char resF041[8];
  char resF042[16];
  int32_t lenF044;
  char resF044[28];
  int32_t lenF046;
  char resF046[1000];
  int32_t lenF047;
  char resF047[4000];
  int32_t lenF048;
  char resF048[62];
  char resF049[3];
  char resF052[16];
  char resF053[16];
  char resF054[23];
  int32_t lenF056;
  char resF056[1000];
  int32_t lenF060;
  char resF060[12];
  int32_t lenF061;
  char resF061[32];
  int32_t lenF062;
  char resF062[1000];
  int32_t lenF063;
  char resF063[1016];
  char counter_trace[6];       // 8552-8618: copied from InData for approved trades only
  char casher[15];
  char platno[2];
  char storeno[21];
  char businessday[8];
  char counter[15];
  char reserved_8619[432];
  char track_cardno[20];
  char reserved_9071[16];
  char acct_count[5];
};

// The terminal parameters of section TERMINF of setbench.ini (1,316 bytes).
struct TermParams {
  char host_ip[24];
  int32_t host_port;
  int32_t pin_com;
  char mcht_name[512];
  char mcht_e_name[512];
  char mcht_id[20];
  char TerminalNumber[20];
  char enablewk;
  char sbatchno[7];
  char stan[7];
  unsigned char pinblock[9];
  char paper;
  char cust_name[100];
  char comm_flag[3];
  int32_t timeout;
  int32_t pin_format;
  int32_t encrypt_method;      // 0 single DES, 6 triple DES
  char tpdu[11];
  char casher_id[17];
  int32_t maxReversalTime;
  int32_t curReversalTime;
  int32_t print_format;
  int32_t print_one_rows;
  int32_t print_two_rows;
  int32_t print_three_rows;
  int32_t print_left;
  char reserved_1292[8];
  int32_t english_flag;
  char reserved_1304[1];
  char ver[11];
};

// The whole content of tmplog: the parameters and the input of the trade in flight (6,756 bytes).
struct PendingReversal {
  TermParams term;
  InData in;
};

#pragma pack(pop)

// The one-byte mask under which the card expiry (reply field 14) is stored, in DynData and
// wherever it is copied on.
enum { DYN_EXPIRY_MASK = 0x5A };

static_assert(sizeof(InData) == 5440, "InData layout");
static_assert(sizeof(DynData) == 9092, "DynData layout");
static_assert(sizeof(TermParams) == 1316, "TermParams layout");
static_assert(sizeof(PendingReversal) == 6756, "PendingReversal layout");

#define KIVO_AT(rec, member, off) static_assert(offsetof(rec, member) == (off), #rec "." #member)
KIVO_AT(InData, tratype, 0);
KIVO_AT(InData, pin_flag, 4);
KIVO_AT(InData, rspcode, 8);
KIVO_AT(InData, track2_len, 12);
KIVO_AT(InData, track3_len, 16);
KIVO_AT(InData, track2, 20);
KIVO_AT(InData, track3, 58);
KIVO_AT(InData, amount, 163);
KIVO_AT(InData, platno, 176);
KIVO_AT(InData, storeno, 179);
KIVO_AT(InData, businessday, 200);
KIVO_AT(InData, casher, 209);
KIVO_AT(InData, counter, 225);
KIVO_AT(InData, counter_trace, 241);
KIVO_AT(InData, orgno, 248);
KIVO_AT(InData, cardno, 268);
KIVO_AT(InData, voucher_no, 288);
KIVO_AT(InData, old_reference, 295);
KIVO_AT(InData, old_date, 308);
KIVO_AT(InData, reprint_no, 320);
KIVO_AT(InData, res_bankcode, 327);
KIVO_AT(InData, res_merchant, 332);
KIVO_AT(InData, res_terminal, 348);
KIVO_AT(InData, res_batch, 357);
KIVO_AT(InData, res_trace, 364);
KIVO_AT(InData, res_reference, 371);
KIVO_AT(InData, res_date, 384);
KIVO_AT(InData, res_time, 389);
KIVO_AT(InData, Account_sumlen, 396);
KIVO_AT(InData, Account_listlen, 400);
KIVO_AT(InData, balance_drug, 404);
KIVO_AT(InData, balance_nodrug, 414);
KIVO_AT(InData, account_credit, 424);
KIVO_AT(InData, Account_sum, 439);
KIVO_AT(InData, Account_list, 1439);

KIVO_AT(DynData, void_flag, 0);
KIVO_AT(DynData, resF000, 4);
KIVO_AT(DynData, resF001, 6);
KIVO_AT(DynData, lenF002, 12);
KIVO_AT(DynData, resF002, 16);
KIVO_AT(DynData, resF003, 36);
KIVO_AT(DynData, resF004, 42);
KIVO_AT(DynData, resF011, 54);
KIVO_AT(DynData, resF012, 60);
KIVO_AT(DynData, resF013, 66);
KIVO_AT(DynData, resF014, 70);
KIVO_AT(DynData, resF022, 78);
KIVO_AT(DynData, resF025, 81);
KIVO_AT(DynData, resF026, 83);
KIVO_AT(DynData, lenF032, 88);
KIVO_AT(DynData, resF032, 92);
KIVO_AT(DynData, lenF035, 104);
KIVO_AT(DynData, resF035, 108);
KIVO_AT(DynData, lenF036, 156);
KIVO_AT(DynData, resF036, 160);
KIVO_AT(DynData, resF037, 264);
KIVO_AT(DynData, resF038, 276);
KIVO_AT(DynData, resF039, 282);
KIVO_AT(DynData, resF041, 284);
KIVO_AT(DynData, resF042, 292);
KIVO_AT(DynData, lenF044, 308);
KIVO_AT(DynData, resF044, 312);
KIVO_AT(DynData, lenF046, 340);
KIVO_AT(DynData, resF046, 344);
KIVO_AT(DynData, lenF047, 1344);
KIVO_AT(DynData, resF047, 1348);
KIVO_AT(DynData, lenF048, 5348);
KIVO_AT(DynData, resF048, 5352);
KIVO_AT(DynData, resF049, 5414);
KIVO_AT(DynData, resF052, 5417);
KIVO_AT(DynData, resF053, 5433);
KIVO_AT(DynData, resF054, 5449);
KIVO_AT(DynData, lenF056, 5472);
KIVO_AT(DynData, resF056, 5476);
KIVO_AT(DynData, lenF060, 6476);
KIVO_AT(DynData, resF060, 6480);
KIVO_AT(DynData, lenF061, 6492);
KIVO_AT(DynData, resF061, 6496);
KIVO_AT(DynData, lenF062, 6528);
KIVO_AT(DynData, resF062, 6532);
KIVO_AT(DynData, lenF063, 7532);
KIVO_AT(DynData, resF063, 7536);
KIVO_AT(DynData, counter_trace, 8552);
KIVO_AT(DynData, casher, 8558);
KIVO_AT(DynData, platno, 8573);
KIVO_AT(DynData, storeno, 8575);
KIVO_AT(DynData, businessday, 8596);
KIVO_AT(DynData, counter, 8604);
KIVO_AT(DynData, track_cardno, 9051);
KIVO_AT(DynData, acct_count, 9087);

KIVO_AT(TermParams, host_ip, 0);
KIVO_AT(TermParams, host_port, 24);
KIVO_AT(TermParams, pin_com, 28);
KIVO_AT(TermParams, mcht_name, 32);
KIVO_AT(TermParams, mcht_e_name, 544);
KIVO_AT(TermParams, mcht_id, 1056);
KIVO_AT(TermParams, TerminalNumber, 1076);
KIVO_AT(TermParams, enablewk, 1096);
KIVO_AT(TermParams, sbatchno, 1097);
KIVO_AT(TermParams, stan, 1104);
KIVO_AT(TermParams, pinblock, 1111);
KIVO_AT(TermParams, paper, 1120);
KIVO_AT(TermParams, cust_name, 1121);
KIVO_AT(TermParams, comm_flag, 1221);
KIVO_AT(TermParams, timeout, 1224);
KIVO_AT(TermParams, pin_format, 1228);
KIVO_AT(TermParams, encrypt_method, 1232);
KIVO_AT(TermParams, tpdu, 1236);
KIVO_AT(TermParams, casher_id, 1247);
KIVO_AT(TermParams, maxReversalTime, 1264);
KIVO_AT(TermParams, curReversalTime, 1268);
KIVO_AT(TermParams, print_format, 1272);
KIVO_AT(TermParams, print_one_rows, 1276);
KIVO_AT(TermParams, print_two_rows, 1280);
KIVO_AT(TermParams, print_three_rows, 1284);
KIVO_AT(TermParams, print_left, 1288);
KIVO_AT(TermParams, english_flag, 1300);
KIVO_AT(TermParams, ver, 1305);

KIVO_AT(PendingReversal, term, 0);
KIVO_AT(PendingReversal, in, 1316);
#undef KIVO_AT
