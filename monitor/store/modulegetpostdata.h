#pragma once

#include <QString>

// The request template for a TCP port, as stored in senddata. All three texts are empty
// when there is none.
struct PostDataInfo
{
    QString SendData;
    QString ReplyData;
    QString ServerType;
};

// Looks up the template for a port text on the shared result set and closes it again.
// Texts come back without leading and trailing blanks (line breaks stay). Never fails:
// no template, a port that is not an integer, no connection or a null column leave the
// affected texts empty.
PostDataInfo GetPostData(const QString &port);
