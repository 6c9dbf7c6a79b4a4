// The two profile boxes: the list with provider pictures, and switching from the status-bar box.
#include "ConfigPagesFixture.h"

#include "ProfileFile.h"
#include "ProviderIcons.h"
#include "ProviderImage.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>

using namespace profiles;

namespace {

// Builds a profile with only a name and a gateway set, so each test sets just what it checks and
// leaves the other fields at TProfile's defaults.
TProfile profileAt(const std::string& name, const std::string& gateway) {
    TProfile profile;
    profile.Name = name;
    profile.Gateway = gateway;
    return profile;
}

// Renders the icon at 16×16 into a QImage, so two icons can be compared pixel for pixel with
// QImage's equality.
QImage pictureOf(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

using Names = std::vector<std::string>;

} // namespace

TEST_F(ConfigPagesTest, BothBoxesListTheProfilesWithTheirProviderPictures) {
    // "Far" is written as the file's selection, so after the load both boxes must show it as their
    // current text and as their tool tip.
    WriteProfiles({profileAt("Home", "192.168.1.10"), profileAt("Far", "sip.example.net"),
                   profileAt("Common", "sip.voipbuster.com")},
                  "Far");
    // The boxes are checked only after the store has read the list back from the file written
    // above.
    pages->Store().LoadProfileList();

    // The same checks run on the settings page's box and on the status-bar box; the box's object
    // name tags any failure.
    for (QComboBox* box : {SipProfileBox(), cbProfiles}) {
        EXPECT_EQ(BoxNames(box), (Names{"Home", "Far", "Common"})) << box->objectName().toStdString();
        EXPECT_EQ(box->currentText(), "Far");
        EXPECT_EQ(box->toolTip(), "Far");
        // The store's list is the reference: line i of a box must carry the picture for entry i's
        // ImageIndex, which holds only while the boxes keep the store's order.
        const std::vector<TProfileListEntry>& entries = pages->Store().List().Entries;
        for (int i = 0; i < box->count(); ++i) {
            EXPECT_EQ(pictureOf(box->itemIcon(i)),
                      pictureOf(ui::ProviderIcon(entries[std::size_t(i)].ImageIndex)));
            // Two missing pictures would compare equal, so each line's picture must also exist.
            EXPECT_FALSE(box->itemIcon(i).pixmap(16, 16).isNull());
        }
    }
    // The local gateway, the common provider and the unknown one are told apart.
    EXPECT_NE(pictureOf(cbProfiles->itemIcon(0)), pictureOf(cbProfiles->itemIcon(1)));
    EXPECT_NE(pictureOf(cbProfiles->itemIcon(2)), pictureOf(cbProfiles->itemIcon(1)));
    // Every image index from 0 up to ProviderImageLocal must give a picture, not only the three
    // used by these profiles.
    for (int index = 0; index <= ProviderImageLocal; ++index)
        EXPECT_FALSE(ui::ProviderIcon(index).pixmap(16, 16).isNull()) << index;
}

// "icon.jpg" of the user's replaces the common providers' picture, its corner colour see-through; a file
// that is no picture leaves ours.
TEST_F(ConfigPagesTest, UsersPictureStandsForTheCommonProviders) {
    // The built-in picture is kept first, to check that it is replaced and later restored.
    const QImage ours = pictureOf(ui::ProviderIcon(ProviderImageCommon));
    // A white 32×32 square with a red 16×16 centre (pixels 8 to 23 on each axis): the white corner
    // must become see-through, and the red centre must remain.
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int i = 8; i < 24; ++i)
        for (int j = 8; j < 24; ++j)
            picture.setPixel(i, j, qRgb(200, 0, 0));
    const QString path = folder.path() + "/icon.jpg";
    // Quality 100 keeps JPEG's loss small, so the red centre stays above the threshold checked
    // below.
    ASSERT_TRUE(picture.save(path, "JPG", 100));
    ui::SetCommonProviderPicture(path);
    // Drawn at 32×32, pixel (0,31) is the bottom-left corner and (16,16) lies inside the red
    // square.
    const QImage shown = ui::ProviderIcon(ProviderImageCommon).pixmap(32, 32).toImage();
    EXPECT_NE(pictureOf(ui::ProviderIcon(ProviderImageCommon)), ours);
    EXPECT_EQ(qAlpha(shown.pixel(0, 31)), 0) << "the corner colour is see-through";
    // A red value above 150, rather than exactly 200, leaves room for JPEG's rounding.
    EXPECT_GT(qRed(shown.pixel(16, 16)), 150);
    // Only the common providers' picture changes; the local picture still matches its own file
    // from ProviderIconPath.
    EXPECT_EQ(pictureOf(ui::ProviderIcon(ProviderImageLocal)),
              pictureOf(QIcon(ui::ProviderIconPath(ProviderImageLocal))));

    // Opening with WriteOnly truncates the file to zero bytes.
    QFile(path).open(QIODevice::WriteOnly); // now empty: no picture
    ui::SetCommonProviderPicture(path);
    // The built-in picture comes back, so a file that is no picture does not leave the earlier
    // user picture in place.
    EXPECT_EQ(pictureOf(ui::ProviderIcon(ProviderImageCommon)), ours);
}

TEST_F(ConfigPagesTest, SwitchingFromTheStatusBoxReappliesAndCountsAUse) {
    WriteProfiles({profileAt("Alpha", "a.example.net"), profileAt("Beta", "b.example.net")}, "Alpha");
    pages->Store().LoadProfileList();

    // Choosing in the status-bar box applies the profile at once, and events records the close
    // under Alpha before the open under Beta.
    Choose(cbProfiles, "Beta");
    EXPECT_EQ(events, (Names{"close-all Alpha", "open-device Beta"}));
    EXPECT_EQ(SipProfileBox()->currentText(), "Beta");
    EXPECT_EQ(Child<QLineEdit>("edtGateway")->text(), "b.example.net");
    // A switch from the status box adds one use to the new profile, and that count is stored in
    // its file.
    EXPECT_EQ(ReadBack("Beta").ActivationCount, 1);

    // The profile already on the pages: re-applied, not counted.
    events.clear();
    Choose(cbProfiles, "Beta");
    EXPECT_EQ(events, (Names{"close-all Beta", "open-device Beta"}));
    EXPECT_EQ(ReadBack("Beta").ActivationCount, 1);
    // Leaving a profile counts nothing, so Alpha stays at 0.
    EXPECT_EQ(ReadBack("Alpha").ActivationCount, 0);
}

TEST_F(ConfigPagesTest, UseCountOrderPutsTheMostUsedProfileFirstAndBoxesFollow) {
    WriteProfiles({profileAt("Alpha", "a.example.net"), profileAt("Beta", "b.example.net"),
                   profileAt("Gamma", "c.example.net")},
                  "Alpha");
    // Sorting is set before the switches, so each switch can reorder the boxes; Choose picks by
    // name, so the sequence stays the same whatever the order.
    pages->Store().SetSort(TProfilesSort::ByUseCount);
    // Gamma is chosen three times and Alpha twice; each choice comes while the other profile is on
    // the pages, so every one counts.
    for (const char* name : {"Gamma", "Alpha", "Gamma", "Alpha", "Gamma"})
        Choose(cbProfiles, name);
    EXPECT_EQ(ReadBack("Gamma").ActivationCount, 3);
    EXPECT_EQ(ReadBack("Alpha").ActivationCount, 2);

    // Gamma (3) comes before Alpha (2), and Beta, never used, comes last.
    EXPECT_EQ(BoxNames(cbProfiles), (Names{"Gamma", "Alpha", "Beta"}));
    EXPECT_EQ(BoxNames(SipProfileBox()), (Names{"Gamma", "Alpha", "Beta"}));
    EXPECT_EQ(cbProfiles->currentText(), "Gamma");
    // The lines and the store's list agree, so a switch by line reaches the profile on that line.
    Choose(cbProfiles, "Beta");
    // The switch wrote Beta as the file's selection, which proves the line chosen and the store's
    // entry were the same profile.
    EXPECT_EQ(SelectedInFile(), "Beta");
    EXPECT_EQ(Child<QLineEdit>("edtGateway")->text(), "b.example.net");
    EXPECT_EQ(ReadBack("Beta").ActivationCount, 1);
}
