// The upload's text logic: the SOAP body byte for byte, the reply's completeness and acceptance,
// and the record lines as the pass reads and copies them.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "UploadLines.h"
#include "UploadSoap.h"
#include "testkit.h"

namespace {

// The envelope as the back office's SOAP 1.1 service expects it, written out here on its own.
std::string Envelope(const std::string& arg0) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<soapenv:Envelope\nxmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"\n"
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
         "<soapenv:Body>\n" +
         "<upTransactionDetails\nsoapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n" +
         "<arg0\nxsi:type=\"soapenc:string\"\nxmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">" +
         arg0 + "</arg0>\n</upTransactionDetails>\n</soapenv:Body>\n</soapenv:Envelope>";
}

// Gives BuildSoapBody a buffer of exactly cap bytes and cuts it to the returned length, which
// leaves out the terminator. A negative return becomes a marker text that equals no envelope.
std::string Body(const std::string& text, size_t cap = 8192) {
  std::string out(cap, 'x');
  long n = BuildSoapBody(text.data(), text.size(), &out[0], cap);
  return n < 0 ? std::string("<failed>") : out.substr(0, (size_t)n);
}

TEST(SoapBody, CarriesTheLineWithTheReservedCharactersAsEntities) {
  // line text -> what arg0 holds
  const struct {
    const char* text;
    const char* arg0;
  } cases[] = {
      {"", ""},
      {"abc\n", "abc\n"},
      {"a&b<c>d\n", "a&amp;b&lt;c&gt;d\n"},
      {"&&<<\n", "&amp;&amp;&lt;&lt;\n"},
      {"\"q\" 'a' ;\n", "\"q\" 'a' ;\n"},
      {"\xe9\x98\xbf\xe8\x8e\xab&\n", "\xe9\x98\xbf\xe8\x8e\xab&amp;\n"},  // UTF-8 bytes pass as they are
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Body(c.text), Envelope(c.arg0));
  }
  // With no text the body is the bare envelope, so SOAP_ENVELOPE_BYTES counts neither text nor
  // terminator. The size sum in the next test rests on this.
  EXPECT_EQ(Body("").size(), (size_t)SOAP_ENVELOPE_BYTES);
}

TEST(SoapBody, FailsWholeWhenTheBufferIsShort) {
  std::string text = "0123456789&\n";
  // The 12 bytes of text grow by 4, since the one & becomes five bytes, and the terminator adds 1:
  // the smallest buffer that fits is SOAP_ENVELOPE_BYTES + 17.
  size_t need = SOAP_ENVELOPE_BYTES + text.size() + 4 + 1;  // "&amp;" and the terminator
  EXPECT_EQ(Body(text, need), Envelope("0123456789&amp;\n"));
  char out[600];
  memset(out, 'x', sizeof out);
  // One byte less must give -1 and an empty string, not a cut-off body that a caller could take
  // for a request.
  EXPECT_EQ(BuildSoapBody(text.data(), text.size(), out, need - 1), -1);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(BuildSoapBody(text.data(), text.size(), out, 0), -1);
}

TEST(Reply, AcceptedOnlyForTheLiteralCodeBehind200) {
  const struct {
    const char* reply;
    int accepted;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n<r>respcode000000respmsgOK</r>", 1},
      {"HTTP/1.1 500 Oops\r\nContent-Length: 200\r\n\r\nrespcode000000", 1},  // "200" anywhere counts
      {"HTTP/1.1 500 Oops\r\n\r\nrespcode000000", 0},
      {"HTTP/1.1 200 OK\r\n\r\n<respcode>000000</respcode>", 0},
      {"HTTP/1.1 200 OK\r\n\r\n{\"respcode\":\"000000\"}", 0},
      {"HTTP/1.1 200 OK\r\n\r\nrespcode=000000", 0},
      {"HTTP/1.1 200 OK\r\n\r\nrespcode100001 respcode000000", 0},  // the first occurrence decides
      {"HTTP/1.1 200 OK\r\n\r\nrespcode00000", 0},
      {"HTTP/1.1 200 OK\r\n\r\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(IsReplyAccepted(c.reply, strlen(c.reply)), c.accepted);
  }
  // Only the bytes received count, whatever follows in the buffer.
  const char cut[] = "HTTP/1.1 200 OK\r\n\r\nrespcode000000";
  // sizeof counts the terminator, so minus 4 drops it and the last three zeros: the length ends
  // behind respcode000 although the full code is still in memory.
  EXPECT_EQ(IsReplyAccepted(cut, sizeof cut - 4), 0);
  const char nul[] = "HTTP/1.1 200 OK\r\n\r\n\0respcode000000";
  // Minus 1 drops just the closing terminator. The search must go by length, because a string
  // function would stop at the embedded NUL and miss the code behind it.
  EXPECT_EQ(IsReplyAccepted(nul, sizeof nul - 1), 1);
}

TEST(Reply, CompleteOnceContentLengthBytesFollowTheHeader) {
  const struct {
    const char* reply;
    int complete;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", 1},
      {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabc", 0},
      {"HTTP/1.1 200 OK\r\ncontent-length:4\r\n\r\nabcd", 1},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 1},
      {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n", 0},            // the header has not ended
      {"HTTP/1.1 200 OK\r\n\r\nabcd", 0},                          // no length: until the close
      {"HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nabcd", 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\nabcd", 0},
      {"HTTP/1.1 200 OK\r\nX: 1\r\n\r\nContent-Length: 0\r\n\r\n", 0},  // in the body it is no field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // Two lengths need care in parsing: x must not be read as 0, which would be complete at once,
    // and 99999999999999 does not fit 32 bits and must not wrap to a number that four bytes
    // satisfy.
    EXPECT_EQ(IsReplyComplete(c.reply, strlen(c.reply)), c.complete);
  }
}

// Reads a whole file the way the pass does and describes each line: kind, raw bytes, text length.
std::string Describe(const std::string& bytes) {
  std::string path = testkit::ScratchPath("lines.txt");
  testkit::WriteFile(path, bytes);
  // Binary mode keeps the \r in the counts; in text mode Windows would turn \r\n into \n and
  // rawLen would come out one too small.
  FILE* in = fopen(path.c_str(), "rb");
  std::string out;
  UploadLine line;
  for (;;) {
    UploadLineKind kind = ReadUploadLine(in, &line);
    if (kind == UPLOAD_LINE_EOF) break;
    // The kind is the index here, so the enum has to run eof, short, long, whole from 0.
    const char* names[] = {"eof", "short", "long", "whole"};
    char item[64];
    snprintf(item, sizeof item, "%s:%u:%u%s ", names[kind], (unsigned)line.rawLen, (unsigned)line.textLen,
             line.hasEnd ? "" : "-");
    out += item;
    // A long line read without its end leaves the file in the middle of that line. The rest has to
    // be taken off first, or the next read would report it as a line of its own.
    if (kind == UPLOAD_LINE_LONG && !line.hasEnd) {
      FILE* sink = tmpfile();
      snprintf(item, sizeof item, "rest:%ld ", CopyLineRest(in, sink));
      out += item;
      fclose(sink);
    }
  }
  fclose(in);
  return out;
}

TEST(RecordLines, KindsAndBytesAsTheFileHoldsThem) {
  const std::string max(UPLOAD_LINE_MAX, 'a');
  const struct {
    std::string bytes;
    // The numbers put UPLOAD_LINE_MAX at 5119 and one read at 5121 bytes at most, the longest text
    // plus \r\n. So max, b and \r\n are 5122 bytes: the read stops behind the \r, which counts as
    // text while its \n is unread, and the rest is 1. Twice max and \n are 10239 bytes, 5121 read
    // and 5118 left. Two characters of text are short, three are whole.
    const char* lines;
  } cases[] = {
      {"", ""},
      {"0abc\r\n1xyz\n", "whole:6:4 whole:5:4 "},
      {"0abc", "whole:4:4- "},
      {"0ab\n", "whole:4:3 "},
      {"0a\r\n0abc\n", "short:4:2 whole:5:4 "},
      {"\r\n", "short:2:0 "},
      {max + "\r\n" + "0abc\n", "whole:5121:5119 whole:5:4 "},
      {max + "\n", "whole:5120:5119 "},
      {max + "b\n0abc\n", "long:5121:5120 whole:5:4 "},
      {max + "b\r\n0abc\n", "long:5121:5121- rest:1 whole:5:4 "},
      {max + max + "\n0abc\n", "long:5121:5121- rest:5118 whole:5:4 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(Describe(c.bytes), c.lines);
  }
}

TEST(RecordLines, CopiesLeaveEveryByteAsItWas) {
  const std::string dir = testkit::ScratchDir();
  const std::string path = dir + "rest.txt";
  // The explicit length lets the NUL into the string, where a plain literal would end at it. The
  // run of z is longer than UPLOAD_LINE_MAX and has no line end, so the copy cannot depend on
  // lines.
  std::string rest = std::string("0a\r\n\x00\xff tail", 10) + std::string(9000, 'z');
  testkit::WriteFile(path, "0abc\r\n" + rest);
  FILE* in = fopen(path.c_str(), "rb");
  UploadLine line;
  ASSERT_EQ(ReadUploadLine(in, &line), UPLOAD_LINE_WHOLE);
  const std::string outPath = dir + "copy.txt";
  FILE* out = fopen(outPath.c_str(), "wb");
  EXPECT_EQ(CopyFileRest(in, out), (long)rest.size());
  fclose(out);
  fclose(in);
  EXPECT_EQ(testkit::ReadFile(outPath), rest);
}

}  // namespace
