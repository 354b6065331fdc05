/*
 * Finds the request template for a port by parsing the text to an integer, selecting on the shared
 * result set and copying the first record's texts out before closing it.
 */
#include "store/modulegetpostdata.h"

#include "store/integertext.h"
#include "store/moduledb.h"
#include "store/statements.h"
#include "table/spacetrim.h"

PostDataInfo GetPostData(const QString &port)
{
    PostDataInfo info;
    using ModuleDB::Rs;
    if (Rs.State() == DbState::Open)
        Rs.Close();
    // Otherwise Rs stays closed, so Eof is true below.
    if (const auto number = IntegerFromText(port))
        Rs.Open(SelectTemplate(*number), ModuleDB::Conn);
    if (!Rs.Eof()) {
        info.ReplyData = TrimSpaces(Rs.fieldText(u"ReplyData").value_or(QString()));
        info.SendData = TrimSpaces(Rs.fieldText(u"SendData").value_or(QString()));
        info.ServerType = TrimSpaces(Rs.fieldText(u"ServerType").value_or(QString()));
    }
    if (Rs.State() == DbState::Open)
        Rs.Close();
    return info;
}
