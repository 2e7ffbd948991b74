/*
 * Holds the pinyin syllables as one "|"-joined string and splits it into the pieces the pinyin
 * window uses.
 */
#include "lookup/syllables.h"

namespace lookup {

const QString syllableList = QString::fromUtf16(
    u"a|ai|an|ang|ao|ba|bai|ban|bang|bao|bei|ben|beng|bi|bian|biao|bie|bin|bing|bo|bu|ca|cai|can|cang|"
    u"cao|ce|cen|ceng|cha|chai|chan|chang|chao|che|chen|cheng|chi|chong|chou|chu|chua|chuai|chuan|"
    u"chuang|chui|chun|chuo|ci|cong|cou|cu|cuan|cui|cun|cuo|da|dai|dan|dang|dao|de|dei|den|deng|di|"
    u"dian|diao|die|ding|diu|dong|dou|du|duan|dui|dun|duo|e|ei|en|eng|er|fa|fan|fang|fei|fen|feng|fo|"
    u"fou|fu|ga|gai|gan|gang|gao|ge|gei|gen|geng|gong|gou|gu|gua|guai|guan|guang|gui|gun|guo|ha|hai|"
    u"han|hang|hao|he|hei|hen|heng|hong|hou|hu|hua|huai|huan|huang|hui|hun|huo|ji|jia|jian|jiang|jiao|"
    u"jie|jin|jing|jiong|jiu|ju|juan|jue|jun|ka|kai|kan|kang|kao|ke|ken|keng|kong|kou|ku|kua|kuai|"
    u"kuan|kuang|kui|kun|kuo|l\u00fc|l\u00fce|la|lai|lan|lang|lao|le|lei|leng|li|lia|lian|liang|liao|lie|lin|"
    u"ling|liu|long|lou|lu|luan|lue|lun|luo|m|ma|mai|man|mang|mao|me|mei|men|meng|mi|mian|miao|mie|"
    u"min|ming|miu|mo|mou|mu|na|nai|nan|nang|nao|ne|nei|nen|neng|n\u00fce|ng|ni|nian|niang|niao|nie|nin|"
    u"ning|niu|nong|nou|nu|nuan|nun|nuo|n\u00fc|o|ou|pa|pai|pan|pang|pao|pei|pen|peng|pi|pian|piao|pie|pin|"
    u"ping|po|pou|pu|qi|qia|qian|qiang|qiao|qie|qin|qing|qiong|qiu|qu|quan|que|qun|ran|rang|rao|re|"
    u"ren|reng|ri|rong|rou|ru|ruan|rui|run|ruo|sa|sai|san|sang|sao|se|sen|seng|sha|shai|shan|shang|"
    u"shao|she|shei|shen|sheng|shi|shou|shu|shua|shuai|shuan|shuang|shui|shun|shuo|si|song|sou|su|"
    u"suan|sui|sun|suo|ta|tai|tan|tang|tao|te|teng|ti|tian|tiao|tie|ting|tong|tou|tu|tuan|tui|tun|tuo|"
    u"wa|wai|wan|wang|wei|wen|weng|wo|wu|xi|xia|xian|xiang|xiao|xie|xin|xing|xiong|xiu|xu|xuan|xue|"
    u"xun|ya|yan|yang|yao|ye|yi|yin|ying|yo|yong|you|yu|yuan|yue|yun|za|zai|zan|zang|zao|ze|zei|zen|"
    u"zeng|zha|zhai|zhan|zhang|zhao|zhe|zhei|zhen|zheng|zhi|zhong|zhou|zhu|zhua|zhuai|zhuan|zhuang|"
    u"zhui|zhun|zhuo|zi|zong|zou|zu|zuan|zui|zun|zuo");

// Without the empty check, QString::split would return one empty piece for an empty text. Because
// KeepEmptyParts is passed, "a||b" gives "a", "", "b" and "|a" gives "", "a".
QStringList splitSyllables(const QString& text) {
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

} // namespace lookup
