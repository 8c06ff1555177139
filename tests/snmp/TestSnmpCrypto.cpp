/*
 * Checks the SNMP crypto primitives against fixed expected values: MD5 and SHA-1 digests, HMAC
 * over each, windowed HMAC that counts a byte range as zeros, DES and triple-DES in CBC mode,
 * AES-128 single blocks and CFB mode, and the password-to-key and key-localization steps. Each
 * data-driven test pairs a slot ending in _data, which declares columns and adds rows, with the
 * slot of the same name, which reads one row through QFETCH and runs once per row. The anonymous
 * helpers turn QByteArray storage into the uint8_t pointers the primitives take, and render
 * fixed-size digests as lowercase hex for comparison. The cipher tests encrypt a copy in place,
 * compare it, then decrypt it and expect the original bytes back.
 */
#include "snmp/crypto/Aes128.h"
#include "snmp/crypto/Des.h"
#include "snmp/crypto/Hmac.h"
#include "snmp/crypto/KeyLocalization.h"
#include "snmp/crypto/Md5.h"
#include "snmp/crypto/Sha1.h"

#include <QTest>

namespace {

// Read-only view of the array's bytes as unsigned; the pointer stays valid only while the array
// lives and is not resized.
const std::uint8_t *bytes(const QByteArray &a)
{
    return reinterpret_cast<const std::uint8_t *>(a.constData());
}

// Mutable overload: QByteArray::data() detaches shared storage first, so in-place encryption
// through this pointer changes only this array, never the one it was copied from (plain in the
// cipher tests).
std::uint8_t *bytes(QByteArray &a)
{
    return reinterpret_cast<std::uint8_t *>(a.data());
}

// N is deduced from the std::array type, so one helper serves 16-byte MD5 and 20-byte SHA-1
// digests; toHex gives lowercase, which the expected columns use.
template<std::size_t N> QByteArray hex(const std::array<std::uint8_t, N> &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), int(N)).toHex();
}

} // namespace

class TestSnmpCrypto : public QObject
{
    Q_OBJECT

private slots:
    void md5_data();
    void md5();
    void sha1_data();
    void sha1();
    void millionA();
    void hmac_data();
    void hmac();
    void hmacWindowCountsAsZeros();
    void hmacWindowOutsideMessage();
    void des_data();
    void des();
    void tripleDesBlocks();
    void tripleDesCbc();
    void aesBlock_data();
    void aesBlock();
    void aesCfb128();
    void aesCfbPartialBlock();
    void keyLocalization_data();
    void keyLocalization();
    void emptyPasswordGivesNoKey();
};

void TestSnmpCrypto::md5_data()
{
    // Column order must match the order of the << operands in each newRow.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("digest");
    // RFC 1321, appendix A.5
    QTest::newRow("empty") << QByteArray() << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("message digest")
        << QByteArray("message digest") << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
    QTest::newRow("alphanumeric") << QByteArray(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                  << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
    // Eighty bytes exceed one 64-byte block, so the message itself spans two blocks before any
    // padding.
    QTest::newRow("80 digits") << QByteArray("1234567890").repeated(8)
                               << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
}

void TestSnmpCrypto::md5()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, digest);
    QCOMPARE(hex(snmp::Md5::Hash(input.constData(), input.size())), digest);
}

void TestSnmpCrypto::sha1_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("digest");
    // FIPS 180 examples
    QTest::newRow("empty") << QByteArray()
                           << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
    // 56 bytes leave room for the 0x80 byte but only 7 more in the block, fewer than the 8-byte
    // length field, so padding spills into a second block.
    QTest::newRow("two blocks") << QByteArray(
        "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

void TestSnmpCrypto::sha1()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, digest);
    QCOMPARE(hex(snmp::Sha1::Hash(input.constData(), input.size())), digest);
}

void TestSnmpCrypto::millionA()
{
    // Fed in uneven pieces, so that the block buffering across calls is exercised too.
    const QByteArray a(1000000, 'a');
    snmp::Sha1 sha;
    snmp::Md5 md5;
    // Piece sizes run 1, 4, 13, 40, 121, 364, 116, 349, 71 and onward; the modulo keeps each below
    // 978 and the +1 keeps each above zero, so pieces both split and span 64-byte blocks.
    for (int pos = 0, step = 1; pos < a.size(); pos += step, step = step * 3 % 977 + 1) {
        // Clamps the last piece so the final Update stops exactly at the end of the million bytes.
        const int n = std::min(step, int(a.size()) - pos);
        sha.Update(a.constData() + pos, n);
        md5.Update(a.constData() + pos, n);
    }
    // Final is called once per object, after all pieces have been fed.
    QCOMPARE(hex(sha.Final()), QByteArray("34aa973cd4c4daa4f61eeb2bdbad27316534016f"));
    QCOMPARE(hex(md5.Final()), QByteArray("7707d6ae4e027c70eea2a935c2296f21"));
}

void TestSnmpCrypto::hmac_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("md5");
    QTest::addColumn<QByteArray>("sha1");
    // RFC 2202; cases 1 to 3 and 5 use 16-byte keys with MD5 and 20-byte keys with SHA-1, so
    // the longer key is given and MD5 takes its first 16 bytes.
    const QByteArray longData1 = "Test Using Larger Than Block-Size Key - Hash Key First";
    const QByteArray longData2
        = "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data";
    QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                       << QByteArray("9294727a3638bb1c13f48ef8158bfc9d")
                       << QByteArray("b617318655057264e28bc0b6fb378c8ef146be00");
    QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                       << QByteArray("750c783e6ab0b503eaa86e310a5db738")
                       << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                       << QByteArray("56be34521d144c88dbb8c733f0e8b3f6")
                       << QByteArray("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    QTest::newRow("4") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                       << QByteArray(50, '\xcd') << QByteArray("697eaf0aca3a3aea3a75164746ffaa79")
                       << QByteArray("4c9007f4026250c6bc8414f9bf50c86c2d7235da");
    QTest::newRow("5") << QByteArray(20, '\x0c') << QByteArray("Test With Truncation")
                       << QByteArray("56461ef2342edc00f9bab995690efd4c")
                       << QByteArray("4c1a03424b55e07fe7f27be1d58bb9324a9a5a04");
    QTest::newRow("6 80-byte key")
        << QByteArray(80, '\xaa') << longData1 << QByteArray("6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd")
        << QByteArray("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    QTest::newRow("7 80-byte key")
        << QByteArray(80, '\xaa') << longData2 << QByteArray("6f630fad67cda0ee1fb1f562db3aa53e")
        << QByteArray("e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
}

void TestSnmpCrypto::hmac()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, md5);
    QFETCH(QByteArray, sha1);
    // Only a key of exactly 20 bytes is cut to 16. The 4-byte "Jefe", the 25-byte key of row 4 and
    // the 80-byte keys, which exceed the 64-byte block, go to MD5 whole.
    const int md5KeyLength = key.size() == 20 ? 16 : int(key.size());
    QCOMPARE(hex(snmp::HmacMd5(bytes(key), md5KeyLength, bytes(data), data.size())), md5);
    QCOMPARE(hex(snmp::HmacSha1(bytes(key), key.size(), bytes(data), data.size())), sha1);
}

void TestSnmpCrypto::hmacWindowCountsAsZeros()
{
    const QByteArray key(16, '\x5a');
    // "header" is 6 bytes, so the 12 zero bytes sit at offsets 6 to 17, the window named below as
    // offset 6, length 12.
    QByteArray message = QByteArray("header") + QByteArray(12, '\0') + QByteArray("trailer");
    // Plain HMAC over a message whose window already holds zeros is the reference that the
    // windowed variants must match.
    const auto plain = snmp::HmacMd5(bytes(key), key.size(), bytes(message), message.size());
    // The windowed call returns a value that is dereferenced here and tests false when the window
    // does not fit the message, as the next test shows.
    QCOMPARE(
        *snmp::HmacMd5Window(bytes(key), key.size(), bytes(message), message.size(), 6, 12), plain);

    // A digest already written into the window does not change the result.
    const QByteArray signedMessage
        = QByteArray("header") + QByteArray(12, '\x77') + QByteArray("trailer");
    QCOMPARE(*snmp::HmacMd5Window(
                 bytes(key), key.size(), bytes(signedMessage), signedMessage.size(), 6, 12),
        plain);
    const auto sha = snmp::HmacSha1(bytes(key), key.size(), bytes(message), message.size());
    QCOMPARE(*snmp::HmacSha1Window(
                 bytes(key), key.size(), bytes(signedMessage), signedMessage.size(), 6, 12),
        sha);
    // Offset 5, length 12 covers offsets 5 to 16, so the last 0x77 byte at 17 is hashed and the
    // header's last byte is zeroed, and the digest differs.
    QVERIFY(*snmp::HmacSha1Window(
                bytes(key), key.size(), bytes(signedMessage), signedMessage.size(), 5, 12)
        != sha);
}

void TestSnmpCrypto::hmacWindowOutsideMessage()
{
    const QByteArray key(16, '\x01');
    const QByteArray message(20, '\0');
    // 9 + 12 = 21 passes the 20-byte message end, so no digest is returned.
    QVERIFY(!snmp::HmacMd5Window(bytes(key), key.size(), bytes(message), 20, 9, 12));
    // An offset of 21 is already past the end, and a zero length does not make it fit.
    QVERIFY(!snmp::HmacSha1Window(bytes(key), key.size(), bytes(message), 20, 21, 0));
    // 8 + 12 = 20 ends exactly at the message end, which is accepted.
    QVERIFY(snmp::HmacSha1Window(bytes(key), key.size(), bytes(message), 20, 8, 12));
}

void TestSnmpCrypto::des_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    // FIPS 81, appendix C (CBC); the classic single-block example with a zero IV
    QTest::newRow("FIPS 81 CBC") << QByteArray::fromHex("0123456789abcdef")
                                 << QByteArray::fromHex("1234567890abcdef")
                                 << QByteArray("Now is the time for all ")
                                 << QByteArray::fromHex("e5c7cdde872bf27c43e934008c389c0f"
                                                        "683788499a7c05f6");
    QTest::newRow("one block") << QByteArray::fromHex("133457799bbcdff1") << QByteArray(8, '\0')
                               << QByteArray::fromHex("0123456789abcdef")
                               << QByteArray::fromHex("85e813540f0ab405");
}

void TestSnmpCrypto::des()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, iv);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    QByteArray data = plain;
    // DES takes a block count, not bytes: the 24-byte row gives 3 blocks, the 8-byte row 1.
    snmp::DesCbcEncrypt(bytes(data), data.size() / 8, bytes(key), bytes(iv));
    QCOMPARE(data.toHex(), cipher.toHex());
    // Decryption needs the same key and starting IV as encryption to undo the chaining.
    snmp::DesCbcDecrypt(bytes(data), data.size() / 8, bytes(key), bytes(iv));
    QCOMPARE(data, plain);
}

void TestSnmpCrypto::tripleDesBlocks()
{
    // SP 800-67, the TDEA example: three independent keys, electronic code book, which is
    // CBC of one block under a zero IV.
    QByteArray key = QByteArray::fromHex("0123456789abcdef23456789abcdef01456789abcdef0123");
    const QByteArray plain = "The qufck brown fox jump";
    const QByteArray expected
        = QByteArray::fromHex("a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900");
    const QByteArray zero(8, '\0');
    QByteArray data = plain;
    // Advancing 8 bytes per block and starting each call from the zero IV keeps the three blocks
    // independent of each other.
    for (int block = 0; block < 3; ++block)
        snmp::TripleDesCbcEncrypt(bytes(data) + 8 * block, 1, bytes(key), bytes(zero));
    QCOMPARE(data.toHex(), expected.toHex());
    for (int block = 0; block < 3; ++block)
        snmp::TripleDesCbcDecrypt(bytes(data) + 8 * block, 1, bytes(key), bytes(zero));
    QCOMPARE(data, plain);
}

void TestSnmpCrypto::tripleDesCbc()
{
    // With three equal keys EDE is single DES, which ties the chaining to the DES vector.
    const QByteArray desKey = QByteArray::fromHex("0123456789abcdef");
    // Three copies of the 8-byte key make the 24-byte triple-DES key.
    const QByteArray key = desKey.repeated(3);
    const QByteArray iv = QByteArray::fromHex("1234567890abcdef");
    QByteArray data = "Now is the time for all ";
    // The expected hex is the same as the first DES row's, so the two ciphers must agree on
    // chaining.
    snmp::TripleDesCbcEncrypt(bytes(data), 3, bytes(key), bytes(iv));
    QCOMPARE(data.toHex(), QByteArray("e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"));

    // Three different keys, chained; the expected value is what
    // `openssl enc -des-ede3-cbc -nopad` gives for the same key, IV and data.
    const QByteArray mixedKey
        = QByteArray::fromHex("0123456789abcdef23456789abcdef01456789abcdef0123");
    // 32 bytes of 0x42 give 4 identical plaintext blocks; chaining must still make every
    // ciphertext block differ.
    QByteArray other(32, '\x42');
    snmp::TripleDesCbcEncrypt(bytes(other), 4, bytes(mixedKey), bytes(iv));
    QCOMPARE(other.toHex(),
        QByteArray("98e4095267d225ebc691d7f2f259c954b96f5183e66974ab3fd22dc5558fe2a8"));
    snmp::TripleDesCbcDecrypt(bytes(other), 4, bytes(mixedKey), bytes(iv));
    QCOMPARE(other, QByteArray(32, '\x42'));
}

void TestSnmpCrypto::aesBlock_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    // FIPS 197, appendices B and C.1
    QTest::newRow("B") << QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c")
                       << QByteArray::fromHex("3243f6a8885a308d313198a2e0370734")
                       << QByteArray::fromHex("3925841d02dc09fbdc118597196a0b32");
    QTest::newRow("C.1") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
                         << QByteArray::fromHex("00112233445566778899aabbccddeeff")
                         << QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
}

void TestSnmpCrypto::aesBlock()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    // Separate 16-byte output: EncryptBlock writes the ciphertext there rather than over the
    // input.
    QByteArray out(16, '\0');
    // A temporary Aes128 is built from the 16-byte key and used for one block only.
    snmp::Aes128(bytes(key)).EncryptBlock(bytes(plain), bytes(out));
    QCOMPARE(out.toHex(), cipher.toHex());
}

void TestSnmpCrypto::aesCfb128()
{
    // SP 800-38A, F.3.13 CFB128-AES128.Encrypt and F.3.14 Decrypt
    const QByteArray key = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain
        = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const QByteArray cipher
        = QByteArray::fromHex("3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
                              "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6");
    QByteArray data = plain;
    // Unlike the DES calls, the AES CFB calls take a byte count, here 64.
    snmp::Aes128CfbEncrypt(bytes(data), data.size(), bytes(key), bytes(iv));
    QCOMPARE(data.toHex(), cipher.toHex());
    snmp::Aes128CfbDecrypt(bytes(data), data.size(), bytes(key), bytes(iv));
    QCOMPARE(data.toHex(), plain.toHex());
}

void TestSnmpCrypto::aesCfbPartialBlock()
{
    const QByteArray key = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain
        = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    // 17 bytes: one full block plus a single byte of the second.
    QByteArray data = plain.left(17);
    snmp::Aes128CfbEncrypt(bytes(data), data.size(), bytes(key), bytes(iv));
    // CFB adds no padding, so the output length equals the input length.
    QCOMPARE(data.size(), 17);
    // A stream mode: the 17 bytes are the prefix of the whole-block encryption.
    QCOMPARE(data.toHex(), QByteArray("3b3fd92eb72dad20333449f8e83cfb4ac8"));
    snmp::Aes128CfbDecrypt(bytes(data), data.size(), bytes(key), bytes(iv));
    QCOMPARE(data, plain.left(17));
}

void TestSnmpCrypto::keyLocalization_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("ku");
    QTest::addColumn<QByteArray>("kul");
    // RFC 3414, A.3.1 and A.3.2: "maplesyrup" at engine 00 00 00 00 00 00 00 00 00 00 00 02
    QTest::newRow("MD5") << int(snmp::AuthHmacMd5) << QByteArray("9faf3283884e92834ebc9847d8edd963")
                         << QByteArray("526f5eed9fcce26f8964c2930787d82b");
    QTest::newRow("SHA-1") << int(snmp::AuthHmacSha)
                           << QByteArray("9fb5cc0381497b3793528939ff788d5d79145211")
                           << QByteArray("6695febc9288e36282235fc7151f128497b38f3f");
}

void TestSnmpCrypto::keyLocalization()
{
    // The protocol travels as an int column, so the enumerators are cast on insertion and passed
    // back as int here.
    QFETCH(int, protocol);
    QFETCH(QByteArray, ku);
    QFETCH(QByteArray, kul);
    const QByteArray password = "maplesyrup";
    const QByteArray engineId = QByteArray::fromHex("000000000000000000000002");
    // Buffers of MaxKeySize hold either digest size; the returned length says how many bytes were
    // written, 16 for MD5 and 20 for SHA-1 as the expected hex lengths show.
    std::uint8_t key[snmp::MaxKeySize];
    const std::size_t n = snmp::PasswordToKey(protocol, bytes(password), password.size(), key);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(key), int(n)).toHex(), ku);
    std::uint8_t local[snmp::MaxKeySize];
    // Localization reads the password-derived key and the 12-byte engine id and writes a key of
    // the same protocol's length.
    const std::size_t m
        = snmp::LocalizeKey(protocol, key, n, bytes(engineId), engineId.size(), local);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(local), int(m)).toHex(), kul);
}

void TestSnmpCrypto::emptyPasswordGivesNoKey()
{
    std::uint8_t key[snmp::MaxKeySize];
    // A null password of length zero yields a returned length of 0, meaning no key was produced.
    QCOMPARE(snmp::PasswordToKey(snmp::AuthHmacSha, nullptr, 0, key), std::size_t(0));
    const std::uint8_t ku[16] = { 1 };
    // A valid 16-byte key with a null, empty engine id also gives length 0.
    QCOMPARE(snmp::LocalizeKey(snmp::AuthHmacMd5, ku, 16, nullptr, 0, key), std::size_t(0));
}

// Builds main around a QCoreApplication with no GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSnmpCrypto)
#include "TestSnmpCrypto.moc"
